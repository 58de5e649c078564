#include "engine/storage/Settings.h"

#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "engine/system/Log.h"

namespace hw {
namespace {

// 'HWST': marks the file as ours, so a stray database at the same path is never
// mistaken for a store and overwritten.
constexpr int kApplicationId = 0x48575354;
constexpr int kSchemaVersion = 1;
// Opening may wait a little for another process (once, at start-up); writes never wait:
// the first busy answer turns the store memory-only for the rest of the run.
constexpr int kOpenBusyTimeoutMs = 500;
// A row (key, type and value) larger than this is refused when read, and not written,
// so a damaged store cannot take the memory.
constexpr int kMaxRowBytes = 1 << 20;
// Commits no longer sync the log each time (see TryOpen); the writer makes what it wrote
// durable this often, and at every Flush and Close.
constexpr auto kSyncEvery = std::chrono::seconds(30);

// The value column has no declared type on purpose: that gives it no type
// affinity, so SQLite stores each value exactly as it was bound ("007" stays text).
constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS settings("
    " key TEXT NOT NULL PRIMARY KEY,"
    " type TEXT NOT NULL CHECK(type IN ('int','float','string')),"
    " value"
    ") WITHOUT ROWID;";
constexpr const char* kSelectAll = "SELECT key, type, value FROM settings";
constexpr const char* kSelectAllBackwards = "SELECT key, type, value FROM settings ORDER BY key DESC";
constexpr const char* kUpsert =
    "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDeleteOne = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM settings";

using Value = std::variant<int, float, std::string>;

struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using Cache = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

enum class OpenResult { Ok, Unreadable, Failed };
enum class Access { ReadWrite, ReadOnly };

// One change handed from the caller to the writer thread.
struct Op {
  enum class Kind : uint8_t { Upsert, Delete, DeleteAll, Sync };
  Kind kind = Kind::Upsert;
  std::string key;
  Value value;
};

// A run of changes. Slots are reused, not destroyed, so a key or text that fitted before
// is copied into the capacity it left: a steady stream of writes allocates nothing.
struct Batch {
  // Room for a busy frame's changes from the start: the two batches swap as the writer takes
  // them, so growing one would allocate on whichever frame the writer happened to lag.
  Batch() { ops.reserve(64); }
  std::vector<Op> ops;
  size_t used = 0;

  Op& Next() {
    if (used == ops.size()) ops.emplace_back();
    return ops[used++];
  }
};

struct Store {
  std::mutex mutex;
  // The writer thread owns the database while it runs: callers only update the cache and
  // append to `pending`; the writer swaps `pending` for `writing` and commits that alone.
  std::condition_variable wake;    // to the writer: work, or stop
  std::condition_variable caught;  // to Flush and Stop: the writer caught up, or ended
  bool writerRunning = false;      // detached: a forked child has none and starts its own
  bool stop = false;
  Batch pending;
  Batch writing;
  uint64_t handed = 0;   // changes handed over so far
  uint64_t written = 0;  // of those, how many the writer has finished with
  std::chrono::steady_clock::time_point lastSync{};
  bool opened = false;  // Open ran (even if it ended up memory-only)
  std::string file;
  sqlite3* db = nullptr;  // null: memory-only
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* deleteOne = nullptr;
  sqlite3_stmt* deleteAll = nullptr;
  Cache cache;
  // A commit failed: the file is behind the cache. The next one writes the whole cache
  // instead of the changes since, so no change is skipped while later ones are stored.
  bool resync = false;
  bool writeFailing = false;
  bool tooBigLogged = false;
  int oversized = 0;  // rows refused at open for their size
};

// Never destroyed: a late call from some static destructor must still find it.
// The store file needs no close to stay consistent; WAL recovery covers it.
Store& S() {
  static Store* s = new Store;
  return *s;
}

std::string ErrText(sqlite3* db, int rc) {
  std::string text = sqlite3_errstr(rc);
  if (db) {
    const char* msg = sqlite3_errmsg(db);
    if (msg && text != msg) text += std::string(": ") + msg;
  }
  return text;
}

// quick_check reports many lines; the log gets the gist.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  if (text.size() > 160) text = text.substr(0, 160) + "...";
  return text;
}

bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

bool IsUnreadable(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

void Finalize(sqlite3_stmt*& stmt) {
  sqlite3_finalize(stmt);
  stmt = nullptr;
}

void CloseDb(Store& s) {
  Finalize(s.upsert);
  Finalize(s.deleteOne);
  Finalize(s.deleteAll);
  if (s.db) sqlite3_close(s.db);
  s.db = nullptr;
}

// Runs a statement that returns at most one row and hands back its first column as text.
int QueryText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(stmt, 0);
    if (out) *out = t ? reinterpret_cast<const char*>(t) : "";
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    if (out) out->clear();
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  return rc;
}

bool LoadRow(sqlite3_stmt* stmt, Cache& cache) {
  const unsigned char* keyText = sqlite3_column_text(stmt, 0);
  if (!keyText) return false;
  std::string key(reinterpret_cast<const char*>(keyText), size_t(sqlite3_column_bytes(stmt, 0)));
  const unsigned char* typeText = sqlite3_column_text(stmt, 1);
  std::string_view type = typeText ? reinterpret_cast<const char*>(typeText) : "";
  int valueType = sqlite3_column_type(stmt, 2);
  if (type == "int") {
    if (valueType != SQLITE_INTEGER) return false;
    sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
    if (v < INT_MIN || v > INT_MAX) return false;
    cache.insert_or_assign(std::move(key), Value(int(v)));
  } else if (type == "float") {
    // SQLite turns a bound NaN into NULL; read it back as NaN.
    if (valueType == SQLITE_NULL)
      cache.insert_or_assign(std::move(key), Value(std::nanf("")));
    else if (valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER)
      cache.insert_or_assign(std::move(key), Value(float(sqlite3_column_double(stmt, 2))));
    else
      return false;
  } else if (type == "string") {
    if (valueType != SQLITE_TEXT) return false;
    const unsigned char* v = sqlite3_column_text(stmt, 2);
    cache.insert_or_assign(std::move(key),
                           Value(std::string(v ? reinterpret_cast<const char*>(v) : "",
                                             size_t(sqlite3_column_bytes(stmt, 2)))));
  } else {
    return false;
  }
  return true;
}

// Opens the file into s.db and loads s.cache. On failure s.db is null and *why says
// what went wrong.
OpenResult TryOpen(Store& s, const std::string& file, std::string* why, Access access = Access::ReadWrite,
                   bool immutable = false) {
  s.cache.clear();
  s.oversized = 0;
  const bool readOnly = access == Access::ReadOnly;
  sqlite3* db = nullptr;
  int rc;
  if (immutable) {
    // A read-only folder where the WAL index cannot be made: read the file as it stands.
    sqlite3_str* uri = sqlite3_str_new(nullptr);
    sqlite3_str_appendall(uri, "file:");
    for (unsigned char c : file) {
      if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_')
        sqlite3_str_appendchar(uri, 1, char(c));
      else
        sqlite3_str_appendf(uri, "%%%02X", unsigned(c));
    }
    sqlite3_str_appendall(uri, "?immutable=1");
    char* name = sqlite3_str_finish(uri);
    rc = sqlite3_open_v2(name ? name : "", &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_free(name);
  } else {
    rc = sqlite3_open_v2(file.c_str(), &db,
                         (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                             SQLITE_OPEN_NOMUTEX,
                         nullptr);
  }
  auto fail = [&](OpenResult result, int code, const std::string& what) {
    *why = what + (code != SQLITE_OK ? " (" + ErrText(db, code) + ")" : "");
    s.cache.clear();
    if (s.db)
      CloseDb(s);
    else if (db)
      sqlite3_close(db);
    return result;
  };
  if (rc != SQLITE_OK) return fail(OpenResult::Failed, rc, "cannot open");
  s.db = db;
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);

  // Reading only until the file is known to be ours: a foreign file is left as it was.
  // The first statement reads the header, so a file that is no database fails here.
  std::string check;
  rc = QueryText(db, "PRAGMA quick_check", &check);
  if (rc != SQLITE_OK) return fail(IsUnreadable(rc) ? OpenResult::Unreadable : OpenResult::Failed, rc, "cannot check");
  if (check != "ok") return fail(OpenResult::Unreadable, SQLITE_OK, "damaged: " + OneLine(check));

  std::string objects, appId, version;
  rc = QueryText(db, "SELECT count(*) FROM sqlite_master", &objects);
  if (rc == SQLITE_OK) rc = QueryText(db, "PRAGMA application_id", &appId);
  if (rc == SQLITE_OK) rc = QueryText(db, "PRAGMA user_version", &version);
  if (rc != SQLITE_OK) return fail(IsUnreadable(rc) ? OpenResult::Unreadable : OpenResult::Failed, rc, "cannot read");

  bool fresh = objects == "0" && appId == "0" && version == "0";
  if (fresh && readOnly) return fail(OpenResult::Failed, SQLITE_OK, "read-only and empty");
  if (!fresh && appId != std::to_string(kApplicationId))
    return fail(OpenResult::Unreadable, SQLITE_OK, "not a settings store (application id " + appId + ")");
  if (!fresh && version != std::to_string(kSchemaVersion))
    return fail(OpenResult::Unreadable, SQLITE_OK, "unknown store version " + version);

  if (!fresh) {
    // Preparing the write checks every column and the key's uniqueness.
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(db, kUpsert, -1, &probe, nullptr);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK) return fail(OpenResult::Unreadable, rc, "wrong table layout");
  }

  // Only now that the file is known to be ours (or empty) may it be changed.
  if (!readOnly) {
    std::string mode;
    rc = QueryText(db, "PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_OK) return fail(IsUnreadable(rc) ? OpenResult::Unreadable : OpenResult::Failed, rc, "cannot read");
    // WAL with synchronous=NORMAL: a commit is a write into the log, which a killed
    // process cannot undo, and the file stays consistent through a power cut too. Only
    // the sync is deferred: the writer checkpoints (and syncs) now and then and at every
    // Flush and Close, so the play-time counter is not an fsync every second.
    rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(OpenResult::Failed, rc, "cannot set synchronous mode");
    if (mode != "wal") LogWarning("Settings: '" + file + "' stays in journal mode '" + mode + "' (no WAL here)");
  }

  if (fresh) {
    std::string create = std::string("BEGIN IMMEDIATE;") + kCreateSchema +
                         "PRAGMA application_id=" + std::to_string(kApplicationId) +
                         ";PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT;";
    rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return fail(IsUnreadable(rc) ? OpenResult::Unreadable : OpenResult::Failed, rc, "cannot create the table");
    }
  }

  // A row over the cap stops the scan before its value is read (SQLITE_TOOBIG): the rows
  // past it are then read from the other end, so only the oversized rows are refused.
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxRowBytes);
  int skipped = 0;
  for (const char* sql : {kSelectAll, kSelectAllBackwards}) {
    sqlite3_stmt* select = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &select, nullptr);
    if (rc != SQLITE_OK) return fail(OpenResult::Unreadable, rc, "wrong table layout");
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
      if (!LoadRow(select, s.cache)) ++skipped;
    }
    sqlite3_finalize(select);
    if ((rc & 0xff) == SQLITE_TOOBIG) {
      if (sql == kSelectAll) ++s.oversized;
      continue;
    }
    if (rc != SQLITE_DONE) return fail(IsUnreadable(rc) ? OpenResult::Unreadable : OpenResult::Failed, rc, "cannot read");
    if (sql == kSelectAll) break;  // every row read in one pass
  }
  if (skipped > 0)
    LogWarning("Settings: skipped " + std::to_string(skipped) + " malformed entries in '" + file + "'");
  if (readOnly) {
    CloseDb(s);  // nothing will be written: the values live in memory
    return OpenResult::Ok;
  }
  sqlite3_busy_timeout(db, 0);

  const unsigned flags = SQLITE_PREPARE_PERSISTENT;
  rc = sqlite3_prepare_v3(db, kUpsert, -1, flags, &s.upsert, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v3(db, kDeleteOne, -1, flags, &s.deleteOne, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v3(db, kDeleteAll, -1, flags, &s.deleteAll, nullptr);
  if (rc != SQLITE_OK) return fail(OpenResult::Unreadable, rc, "wrong table layout");
  return OpenResult::Ok;
}

// Moves an unreadable store out of the way (never deletes it: the player may want
// it looked at). Returns the new name, or "" when it could not be moved.
std::string MoveAside(const std::string& file) {
  std::string aside;
  for (int n = 1; n < 10000; ++n) {
    std::string candidate = file + ".corrupt-" + std::to_string(n);
    if (!File::Exists(candidate) && !File::Exists(candidate + "-wal")) {
      aside = candidate;
      break;
    }
  }
  if (aside.empty() || std::rename(file.c_str(), aside.c_str()) != 0) return "";
  // The log belongs to the file it was written for; the shared-memory index is
  // rebuilt from it and must not outlive it.
  if (File::Exists(file + "-wal")) std::rename((file + "-wal").c_str(), (aside + "-wal").c_str());
  File::Delete(file + "-shm");
  return aside;
}

void Rebuild(Store& s, const std::string& why);

// A store we may read but not change: the file or its folder is not writable to us.
bool ReadOnlyPlace(const std::string& file) {
  if (::access(file.c_str(), F_OK) != 0) return false;
  std::string folder = File::Parent(file);
  return ::access(file.c_str(), W_OK) != 0 || ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0;
}

void OpenLocked(Store& s, const std::string& file) {
  CloseDb(s);
  s.cache.clear();
  s.opened = true;
  s.file = file;
  s.writeFailing = false;
  s.resync = false;
  s.tooBigLogged = false;
  if (std::string folder = File::Parent(file); !folder.empty()) File::CreateDirectories(folder);

  std::string why;
  if (ReadOnlyPlace(file)) {
    // Its values are still the player's: use them, and keep changes for this run.
    OpenResult r = TryOpen(s, file, &why, Access::ReadOnly);
    if (r != OpenResult::Ok) r = TryOpen(s, file, &why, Access::ReadOnly, true);
    if (r == OpenResult::Ok)
      LogWarning("Settings: store file '" + file + "' is read-only; using its values and keeping changes in memory");
    else
      LogError("Settings: cannot read the read-only store file '" + file + "' (" + why +
               "); keeping settings in memory only");
    return;
  }
  OpenResult r = TryOpen(s, file, &why);
  if (r == OpenResult::Unreadable) {
    std::string aside = MoveAside(file);
    if (aside.empty()) {
      LogError("Settings: store file '" + file + "' is unreadable (" + why +
               ") and cannot be moved aside; keeping settings in memory only");
      return;
    }
    LogWarning("Settings: store file '" + file + "' is unreadable (" + why + "); moved it to '" + aside +
               "' and started with an empty store");
    r = TryOpen(s, file, &why);
  }
  if (r != OpenResult::Ok) {
    LogError("Settings: cannot use store file '" + file + "' (" + why + "); keeping settings in memory only");
    return;
  }
  if (s.oversized > 0)
    Rebuild(s, "a value larger than " + std::to_string(kMaxRowBytes) + " bytes, refused");
}

void EnsureOpen(Store& s) {
  if (!s.opened) OpenLocked(s, File::Join(Paths::PersistentDataPath(), "settings.db"));
}

// Such a row is kept in memory only: it would be refused when read back.
bool TooBig(std::string_view key, const Value& value) {
  const std::string* text = std::get_if<std::string>(&value);
  return key.size() + (text ? text->size() : 0) + 16 > size_t(kMaxRowBytes);
}

void BindValue(sqlite3_stmt* stmt, const Value& value) {
  if (const int* i = std::get_if<int>(&value)) {
    sqlite3_bind_text(stmt, 2, "int", -1, SQLITE_STATIC);
    sqlite3_bind_int(stmt, 3, *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    sqlite3_bind_text(stmt, 2, "float", -1, SQLITE_STATIC);
    sqlite3_bind_double(stmt, 3, double(*f));
  } else {
    const std::string& str = std::get<std::string>(value);
    sqlite3_bind_text(stmt, 2, "string", -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 3, str.data(), int(str.size()), SQLITE_STATIC);
  }
}

int StepOnce(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int UpsertRow(Store& s, std::string_view key, const Value& value) {
  sqlite3_bind_text(s.upsert, 1, key.data(), int(key.size()), SQLITE_STATIC);
  BindValue(s.upsert, value);
  return StepOnce(s.upsert);
}

// The store went bad under us: the cache still holds every value, so move the
// file aside and write the cache into a fresh store.
void Rebuild(Store& s, const std::string& why) {
  std::string file = s.file;
  Cache keep = std::move(s.cache);
  CloseDb(s);
  std::string aside = MoveAside(file);
  if (aside.empty()) {
    s.cache = std::move(keep);
    LogError("Settings: store file '" + file + "' went bad (" + why +
             ") and cannot be moved aside; keeping settings in memory only");
    return;
  }
  LogWarning("Settings: store file '" + file + "' went bad (" + why + "); moved it to '" + aside +
             "' and rewrote the settings in memory to a new store");
  std::string openWhy;
  if (TryOpen(s, file, &openWhy) != OpenResult::Ok) {
    s.cache = std::move(keep);
    LogError("Settings: cannot use store file '" + file + "' (" + openWhy + "); keeping settings in memory only");
    return;
  }
  s.cache = std::move(keep);
  int rc = sqlite3_exec(s.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (auto it = s.cache.begin(); rc == SQLITE_OK && it != s.cache.end(); ++it) rc = UpsertRow(s, it->first, it->second);
  if (rc == SQLITE_OK) rc = sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    LogError("Settings: cannot rewrite '" + file + "' (" + ErrText(s.db, rc) + ")");
    sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

// Reports a failed write once, not on every call of a value written each second.
void AfterWrite(Store& s, int rc) {
  if (IsBusy(rc)) {
    // Another program holds the store. Waiting would stall frames, and asking again each
    // write would too: this run keeps its settings in memory.
    LogError("Settings: store file '" + s.file + "' is locked by another program; keeping settings in memory for the rest of this run");
    CloseDb(s);
    return;
  }
  if (rc == SQLITE_OK) {
    if (s.writeFailing) Log("Settings: writing to '" + s.file + "' works again");
    s.writeFailing = false;
    s.resync = false;
    return;
  }
  if (IsUnreadable(rc)) {
    Rebuild(s, ErrText(s.db, rc));  // writes the whole cache, so nothing is behind
    s.resync = false;
    return;
  }
  if (!s.writeFailing)
    LogError("Settings: cannot write to '" + s.file + "' (" + ErrText(s.db, rc) +
             "); keeping the changes in memory and trying again with the next write");
  s.writeFailing = true;
  s.resync = true;
}

// Puts the whole cache into `batch`, in place of the changes handed over since the file fell
// behind: the cache already holds them all, so one commit of it brings the file up to date
// in one step. The lock is held.
void FillResync(Store& s, Batch& batch) {
  batch.used = 0;
  batch.Next().kind = Op::Kind::DeleteAll;
  for (const auto& [key, value] : s.cache) {
    if (TooBig(key, value)) continue;
    Op& op = batch.Next();
    op.kind = Op::Kind::Upsert;
    op.key.assign(key);
    op.value = value;
  }
  batch.Next().kind = Op::Kind::Sync;
  s.pending.used = 0;
}

int Commit(Store& s, Batch& batch, bool& sync) {
  int rc = sqlite3_exec(s.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (size_t i = 0; rc == SQLITE_OK && i < batch.used; ++i) {
    const Op& op = batch.ops[i];
    switch (op.kind) {
      case Op::Kind::Upsert: rc = UpsertRow(s, op.key, op.value); break;
      case Op::Kind::Delete:
        sqlite3_bind_text(s.deleteOne, 1, op.key.data(), int(op.key.size()), SQLITE_STATIC);
        rc = StepOnce(s.deleteOne);
        break;
      case Op::Kind::DeleteAll: rc = StepOnce(s.deleteAll); break;
      case Op::Kind::Sync: sync = true; break;
    }
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
  return rc;
}

// Writes everything handed over, in order, one transaction per wake-up: what came together
// (the doors' states at the first frame) is one commit.
void WriterLoop(Store& s) {
  std::unique_lock lock(s.mutex);
  for (;;) {
    s.wake.wait(lock, [&] { return s.stop || s.pending.used > 0; });
    // Stopping with nothing new: a file that fell behind gets one last try first.
    const bool last = s.pending.used == 0;
    if (last && !(s.resync && s.db)) {
      s.writerRunning = false;
      s.caught.notify_all();
      return;
    }
    if (s.resync)
      FillResync(s, s.writing);
    else
      std::swap(s.pending, s.writing);
    const uint64_t upTo = s.handed;
    lock.unlock();
    bool sync = false;
    int rc = Commit(s, s.writing, sync);
    s.writing.used = 0;
    const auto now = std::chrono::steady_clock::now();
    if (rc == SQLITE_OK && (sync || now - s.lastSync >= kSyncEvery)) {
      // Syncs the log, then copies it into the file and syncs that.
      sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      s.lastSync = now;
    }
    lock.lock();
    AfterWrite(s, rc);
    if (!s.db) {
      // Memory-only from now on: what was queued behind the failure stays in memory too.
      s.pending.used = 0;
      s.written = s.handed;
    } else {
      s.written = upTo;  // stored, or (failing) in the cache for the next try
    }
    if (last) {
      s.writerRunning = false;
      s.caught.notify_all();
      return;
    }
    s.caught.notify_all();
  }
}

// Lets the writer write what it was handed and end. Called without the lock.
void StopWriter(Store& s) {
  std::unique_lock lock(s.mutex);
  if (!s.writerRunning) return;
  s.stop = true;
  s.wake.notify_one();
  s.caught.wait(lock, [&] { return !s.writerRunning; });
  s.stop = false;
}

// Hands one change to the writer (started at the first one). The lock is held.
Op& Hand(Store& s, Op::Kind kind) {
  if (!s.writerRunning) {
    s.writerRunning = true;
    s.lastSync = std::chrono::steady_clock::now();
    std::thread(WriterLoop, std::ref(s)).detach();
    static const bool hooks = [] {
      // A normal exit without Close still writes everything out.
      std::atexit([] { StopWriter(S()); });
      // A forked child has no writer thread, and the parent's lock and waits mean nothing
      // in it: it gets them fresh, and starts a writer of its own when it writes.
      ::pthread_atfork([] { S().mutex.lock(); }, [] { S().mutex.unlock(); },
                       [] {
                         Store& s = S();
                         new (&s.mutex) std::mutex;
                         new (&s.wake) std::condition_variable;
                         new (&s.caught) std::condition_variable;
                         s.writerRunning = false;
                         s.stop = false;
                       });
      return true;
    }();
    (void)hooks;
  }
  Op& op = s.pending.Next();
  op.kind = kind;
  ++s.handed;
  s.wake.notify_one();
  return op;
}

void Set(const std::string& key, Value value) {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  EnsureOpen(s);
  auto it = s.cache.find(key);
  if (it == s.cache.end())
    it = s.cache.emplace(key, std::move(value)).first;
  else
    it->second = std::move(value);
  if (!s.db) return;
  if (TooBig(key, it->second)) {
    if (!s.tooBigLogged)
      LogError("Settings: the value of '" + OneLine(key) + "' is larger than " + std::to_string(kMaxRowBytes) +
               " bytes; it is kept in memory, not stored");
    s.tooBigLogged = true;
    return;
  }
  // A key written again before the writer took the last change (a value kept every frame)
  // replaces that change: the queue stays one slot long however far the writer lags.
  if (s.pending.used > 0) {
    Op& last = s.pending.ops[s.pending.used - 1];
    if (last.kind == Op::Kind::Upsert && last.key == key) {
      last.value = it->second;
      return;
    }
  }
  Op& op = Hand(s, Op::Kind::Upsert);
  op.key.assign(key);
  op.value = it->second;
}

template <typename T>
T Get(const std::string& key, T def) {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  EnsureOpen(s);
  auto it = s.cache.find(key);
  if (it == s.cache.end()) return def;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return def;
}

}  // namespace

void Settings::Open(const std::string& file) {
  Store& s = S();
  StopWriter(s);  // the old store gets everything it was handed
  std::lock_guard lock(s.mutex);
  OpenLocked(s, file);
}

void Settings::Flush() {
  Store& s = S();
  std::unique_lock lock(s.mutex);
  if (!s.db || !s.writerRunning) return;
  Hand(s, Op::Kind::Sync);
  const uint64_t target = s.handed;
  s.caught.wait(lock, [&] { return s.written >= target || !s.writerRunning; });
}

void Settings::Close() {
  Store& s = S();
  StopWriter(s);
  std::lock_guard lock(s.mutex);
  CloseDb(s);
  s.cache.clear();
  s.opened = false;
  s.file.clear();
}

std::string Settings::OpenFile() {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  return s.db ? s.file : std::string();
}

bool Settings::HasKey(const std::string& key) {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  EnsureOpen(s);
  return s.cache.find(key) != s.cache.end();
}

int Settings::GetInt(const std::string& key, int def) { return Get<int>(key, def); }
float Settings::GetFloat(const std::string& key, float def) { return Get<float>(key, def); }
std::string Settings::GetString(const std::string& key, std::string def) { return Get<std::string>(key, std::move(def)); }

void Settings::SetInt(const std::string& key, int value) { Set(key, Value(value)); }
void Settings::SetFloat(const std::string& key, float value) { Set(key, Value(value)); }
void Settings::SetString(const std::string& key, const std::string& value) { Set(key, Value(value)); }

void Settings::DeleteKey(const std::string& key) {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  EnsureOpen(s);
  auto it = s.cache.find(key);
  if (it == s.cache.end()) return;
  s.cache.erase(it);
  if (!s.db) return;
  Hand(s, Op::Kind::Delete).key.assign(key);
}

void Settings::DeleteAll() {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  EnsureOpen(s);
  s.cache.clear();
  if (s.db) Hand(s, Op::Kind::DeleteAll);
}

}  // namespace hw
