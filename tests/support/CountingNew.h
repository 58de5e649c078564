#pragma once
// Counts every operator new made on the calling thread (the GL driver's own worker threads
// do not count), so a test can show a per-frame path makes no allocation once warmed up.
// Include from exactly ONE .cpp of a test binary: it replaces the global operator new and
// delete. Under AddressSanitizer it replaces nothing (the sanitizer
// owns new and delete, and libraries it loaded would free through ours) and counts nothing.
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define HW_COUNTING_NEW 0
#else
#define HW_COUNTING_NEW 1
#endif

namespace hw::test {
inline thread_local long allocations = 0;
inline long Allocations() { return allocations; }
inline constexpr bool kCountingNew = HW_COUNTING_NEW;
}  // namespace hw::test

#if HW_COUNTING_NEW
// The replacements pair malloc with free themselves; GCC cannot see that once it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++hw::test::allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif
