/*
 * Copies the live INC5 and EXP5 records into SQLite and runs SQLite's counterparts of the engine's
 * steps. Db and Statement own the SQLite handle and statement, close or finalize them on
 * destruction, and turn every non-success code into std::runtime_error. Each public method opens
 * its own connection on db_path_. CopyTable fills the tables Load creates, RequireIndexOrder
 * checks queries before WriteRows streams their results, and SumIncomesByAccount computes the
 * checksum that the driver compares with the floor.
 */
#include "bench/sqlite_reference.h"

#include <sqlite3.h>

#include <stdexcept>
#include <vector>

#include "bench/row_sink.h"
#include "engine/engine.h"

namespace kpr::bench {
namespace {

// An open database; closed on destruction.
class Db {
 public:
  explicit Db(const std::string& path) {
    // The error text is read before sqlite3_close releases the handle that sqlite3_open may have
    // set even on failure.
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
      const std::string msg = path + ": " + sqlite3_errmsg(db_);
      sqlite3_close(db_);
      throw std::runtime_error(msg);
    }
  }
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  sqlite3* get() const { return db_; }
  void Exec(const std::string& sql) const {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      // The message from sqlite3_exec is used when there is one and is freed with sqlite3_free;
      // otherwise the connection's last error is used.
      const std::string msg = sql + ": " + (err ? err : sqlite3_errmsg(db_));
      sqlite3_free(err);
      throw std::runtime_error(msg);
    }
  }
  void Check(int rc, const std::string& what) const {
    // SQLITE_DONE and SQLITE_ROW count as success because the same check covers both prepare and
    // step results.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
      throw std::runtime_error(what + ": " + sqlite3_errmsg(db_));
    }
  }

 private:
  sqlite3* db_ = nullptr;
};

// A prepared statement; finalized on destruction.
class Statement {
 public:
  Statement(const Db& db, const std::string& sql) : db_(db) {
    db.Check(sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &st_, nullptr), sql);
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return st_; }
  bool Step() const {
    const int rc = sqlite3_step(st_);
    db_.Check(rc, "step");
    return rc == SQLITE_ROW;
  }

 private:
  // The statement keeps a reference to its Db, so the Db must outlive it.
  const Db& db_;
  sqlite3_stmt* st_ = nullptr;
};

std::string TrimRight(std::string s) {
  const auto end = s.find_last_not_of(' ');
  // A value made only of spaces becomes the empty string.
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

// Copies the live records of one .dbf table into a new SQLite table.
uint64_t CopyTable(Engine& engine, const Db& db, const char* dbf_name, const char* sql_name) {
  engine.set_auto_open(false);
  Table* t = nullptr;
  if (Status s = engine.Open(dbf_name, &t); !s.ok()) throw std::runtime_error(s.message());
  std::string create = std::string("CREATE TABLE ") + sql_name + "(recno INTEGER PRIMARY KEY";
  std::string insert = std::string("INSERT INTO ") + sql_name + " VALUES(?";
  std::vector<char> kinds;  // 'I' integer, 'R' real, 'T' text
  for (const auto& f : t->fields()) {
    // N and F fields with no decimals become INTEGER columns and the others REAL; every other type
    // is stored as TEXT.
    const char kind = f.type == 'N' || f.type == 'F' ? (f.decimals == 0 ? 'I' : 'R') : 'T';
    kinds.push_back(kind);
    create += ", " + f.name + (kind == 'I' ? " INTEGER" : kind == 'R' ? " REAL" : " TEXT");
    insert += ",?";
  }
  db.Exec(create + ")");
  Statement st(db, insert + ")");
  uint64_t rows = 0;
  Positioned p = t->Top();
  for (; p == Table::kOnRecord; p = t->Skip(1)) {
    if (t->Deleted()) continue;
    // Resetting the statement lets it be bound and run again for the next record.
    sqlite3_reset(st.get());
    sqlite3_bind_int64(st.get(), 1, t->RecNo());
    for (size_t i = 0; i < kinds.size(); ++i) {
      const int field = static_cast<int>(i);
      // Parameter 1 is recno and SQLite numbers parameters from 1, so field 0 binds to parameter
      // 2.
      const int param = field + 2;
      if (kinds[i] == 'I') {
        sqlite3_bind_int64(st.get(), param, t->Long(field));
      } else if (kinds[i] == 'R') {
        sqlite3_bind_double(st.get(), param, t->Double(field));
      } else {
        const std::string text = TrimRight(t->Text(field));
        // SQLITE_TRANSIENT makes SQLite copy text, which is destroyed at the end of this
        // iteration.
        sqlite3_bind_text(st.get(), param, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
      }
    }
    st.Step();
    ++rows;
  }
  // The loop also stops when Skip fails, so the status is checked to tell an error from the end of
  // the table.
  if (!p.ok()) throw std::runtime_error(p.status().message());
  if (Status s = engine.CloseAll(); !s.ok()) throw std::runtime_error(s.message());
  return rows;
}

// Writes every row of a SELECT whose first column is recno.
StepOutcome WriteRows(const Statement& st) {
  RowSink sink;
  const int columns = sqlite3_column_count(st.get());
  while (st.Step()) {
    sink.Begin(static_cast<uint64_t>(sqlite3_column_int64(st.get(), 0)));
    for (int c = 1; c < columns; ++c) {
      const unsigned char* text = sqlite3_column_text(st.get(), c);
      const int size = sqlite3_column_bytes(st.get(), c);
      // A NULL column gives a null pointer, which is written as an empty field.
      sink.Field(std::string_view(reinterpret_cast<const char*>(text), text ? size : 0));
    }
    sink.End();
  }
  return sink.Outcome();
}

// Refuses a query that SQLite would answer by sorting.
void RequireIndexOrder(const Db& db, const std::string& sql) {
  Statement plan(db, "EXPLAIN QUERY PLAN " + sql);
  while (plan.Step()) {
    // Column 3 of EXPLAIN QUERY PLAN holds the step's detail text, where a sort appears as a
    // temporary B-tree.
    const std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(plan.get(), 3));
    if (detail.find("TEMP B-TREE") != std::string::npos) {
      throw std::runtime_error("SQLite would sort, not use its index: " + detail);
    }
  }
}

}  // namespace

StepOutcome SqliteReference::Load(const std::string& data_dir) const {
  Db db(db_path_);
  // Without a journal or synchronous writes, and in one transaction, the load avoids a disk sync
  // per row. rows is the live-record count of both tables together.
  db.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
  Engine engine(data_dir);
  StepOutcome out;
  out.rows = CopyTable(engine, db, "INC5", "inc");
  out.rows += CopyTable(engine, db, "EXP5", "exp");
  db.Exec("COMMIT");
  return out;
}

StepOutcome SqliteReference::CreateIndexes() const {
  Db db(db_path_);
  // These indexes give the walk and account scan queries an index in the order they ask for.
  db.Exec("CREATE INDEX inc_acc_date ON inc(IncAcc, IncDate)");
  db.Exec("CREATE INDEX inc_date ON inc(IncDate)");
  db.Exec("CREATE INDEX exp_acc_date ON exp(AccNo, ExpDate)");
  db.Exec("CREATE INDEX exp_date_acc ON exp(ExpDate, AccNo)");
  return {};
}

StepOutcome SqliteReference::WalkIncomesByDate() const {
  Db db(db_path_);
  const std::string sql = "SELECT * FROM inc ORDER BY IncDate";
  RequireIndexOrder(db, sql);
  Statement st(db, sql);
  return WriteRows(st);
}

StepOutcome SqliteReference::ScanIncomeAccount(int account) const {
  Db db(db_path_);
  const std::string sql = "SELECT * FROM inc WHERE IncAcc = ? ORDER BY IncAcc, IncDate";
  RequireIndexOrder(db, sql);
  Statement st(db, sql);
  sqlite3_bind_int(st.get(), 1, account);
  return WriteRows(st);
}

StepOutcome SqliteReference::SumIncomesByAccount(const std::string& fiscal_start,
                                                 const std::string& from,
                                                 const std::string& through) const {
  Db db(db_path_);
  // ?1 is the fiscal start, ?2 the period start and ?3 the through date. BETWEEN includes both
  // ends, and amounts before ?2 make up the prior sum.
  Statement st(db,
               "SELECT IncAcc, SUM(CASE WHEN IncDate < ?2 THEN IncAmt ELSE 0 END), "
               "SUM(CASE WHEN IncDate >= ?2 THEN IncAmt ELSE 0 END) FROM inc "
               "WHERE IncDate BETWEEN ?1 AND ?3 GROUP BY IncAcc");
  sqlite3_bind_text(st.get(), 1, fiscal_start.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st.get(), 2, from.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st.get(), 3, through.c_str(), -1, SQLITE_TRANSIENT);
  StepOutcome out;
  while (st.Step()) {
    ++out.rows;
    const double cents = (sqlite3_column_double(st.get(), 1) + sqlite3_column_double(st.get(), 2)) * 100;
    // Each account's total is rounded half away from zero. Whether 19.99 * 100 lands just under or
    // just over 1999, adding 0.5 and truncating gives 1999.
    out.checksum += static_cast<uint64_t>(static_cast<int64_t>(cents + (cents < 0 ? -0.5 : 0.5)));
  }
  return out;
}

}  // namespace kpr::bench
