/*
 * Answers questions about the device from three sources: the platform macros at compile time, the
 * locale variables in the environment, and the system's list of network interfaces. Language and
 * reachability can each be pinned by an override, which is checked before the real source. One
 * mutex guards both overrides and the cached reachability answer, while the quit request is a lone
 * atomic flag that takes no lock.
 */
#include "engine/system/Device.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>

#if defined(__linux__) || defined(__APPLE__)
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif
#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

#include <atomic>

namespace hw::Device {
namespace {

std::mutex gMutex;
std::optional<std::string> gLanguageOverride;
std::optional<bool> gReachableOverride;
std::atomic<bool> gQuit{false};

// The interface list changes rarely; asking the kernel once a second is plenty.
constexpr auto kReachableCacheTime = std::chrono::seconds(1);
// Until this is true, gReachable and gReachableAt hold no real answer.
bool gReachableKnown = false;
bool gReachable = false;
std::chrono::steady_clock::time_point gReachableAt;

#if defined(__linux__) || defined(__APPLE__)
bool RoutableAddress(const sockaddr* addr) {
  // getifaddrs leaves the address null for an interface that has none.
  if (!addr) return false;
  if (addr->sa_family == AF_INET) {
    uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr);
    if ((a >> 24) == 127) return false;            // loopback
    if ((a >> 16) == ((169u << 8) | 254u)) return false;  // link-local: no DHCP answer came
    return a != 0;
  }
  if (addr->sa_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
    return !IN6_IS_ADDR_LOOPBACK(&a) && !IN6_IS_ADDR_LINKLOCAL(&a) && !IN6_IS_ADDR_UNSPECIFIED(&a);
  }
  return false;
}

bool ProbeInterfaces() {
  ifaddrs* list = nullptr;
  // A failed query counts as no network, and there is no list to free.
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
    unsigned flags = i->ifa_flags;
    if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
    found = RoutableAddress(i->ifa_addr);
  }
  // The addresses live inside the list, so it is freed only after the last one is examined.
  freeifaddrs(list);
  return found;
}
#else
bool ProbeInterfaces() { return true; }
#endif

}  // namespace

Platform GetPlatform() {
#if defined(__ANDROID__)
  // Android compilers define __linux__ too, so this test must come before the Linux one.
  return Platform::Android;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
  return Platform::IOS;
#elif defined(__APPLE__)
  return Platform::MacOS;
#elif defined(_WIN32)
  return Platform::Windows;
#elif defined(__linux__)
  return Platform::Linux;
#else
  return Platform::Other;
#endif
}

std::string PlatformName() {
  switch (GetPlatform()) {
    case Platform::Linux: return "Linux";
    case Platform::Windows: return "Windows";
    case Platform::MacOS: return "MacOS";
    case Platform::Android: return "Android";
    case Platform::IOS: return "IOS";
    case Platform::Other: break;
  }
  return "Other";
}

std::string LanguageFromLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]; some systems write "pt-BR".
  size_t end = locale.find_first_of("_-.@");
  // With no separator, end is npos and the whole name is kept; "es_ES.UTF-8" gives end 2 and "es".
  std::string_view lang = locale.substr(0, end);
  if (lang.size() < 2 || lang.size() > 3) return "en";  // "", "C", "POSIX", junk
  std::string code;
  for (char c : lang) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return "en";
    code.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  }
  return code;
}

std::string SystemLanguage() {
  {
    std::lock_guard lock(gMutex);
    if (gLanguageOverride) return LanguageFromLocale(*gLanguageOverride);
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    // The first non-empty variable decides even if it names no language: LC_ALL=C with LANG=es_ES
    // yields "en".
    if (v && *v) return LanguageFromLocale(v);
  }
  return "en";
}

void SetSystemLanguageOverride(std::optional<std::string> locale) {
  std::lock_guard lock(gMutex);
  gLanguageOverride = std::move(locale);
}

bool InternetReachable() {
  std::lock_guard lock(gMutex);
  // A pinned answer leaves the cache untouched, so unpinning may return a probe result still under
  // a second old.
  if (gReachableOverride) return *gReachableOverride;
  auto now = std::chrono::steady_clock::now();
  if (!gReachableKnown || now - gReachableAt >= kReachableCacheTime) {
    gReachable = ProbeInterfaces();
    gReachableKnown = true;
    gReachableAt = now;
  }
  return gReachable;
}

void SetInternetReachableOverride(std::optional<bool> reachable) {
  std::lock_guard lock(gMutex);
  gReachableOverride = reachable;
}

// Relaxed order suffices because the flag publishes no other data.
void Quit() { gQuit.store(true, std::memory_order_relaxed); }
bool QuitRequested() { return gQuit.load(std::memory_order_relaxed); }
void ClearQuitRequest() { gQuit.store(false, std::memory_order_relaxed); }

}  // namespace hw::Device
