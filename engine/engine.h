// The table engine: opens tables in one data directory and holds the
// settings that govern opening. Every call that can fail says so in the
// Status it returns, whose message names the file. The program's fatal end
// (Exit) goes through one handler, so tests can observe it instead of the
// process ending.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file.h"
#include "engine/table.h"

namespace kpr {

// How one table is opened.
struct OpenOptions {
  // Inspection: nothing is written, not even a mended count or a rebuilt
  // index (stale tags are left out and said so in the notes).
  bool read_only = false;
};

class Engine {
 public:
  // Called by Exit with the message of the error that ended the program.
  // It must not return: it ends the process or throws.
  using ExitHandler = std::function<void(const std::string& message)>;

  explicit Engine(std::string directory = ".", FileSystem* fs = FileSystem::Default());
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const std::string& directory() const { return directory_; }
  FileSystem* fs() const { return fs_; }

  // Settings.
  // Opening a table also opens the group file of its name (default on).
  void set_auto_open(bool on) { auto_open_ = on; }
  bool auto_open() const { return auto_open_; }
  // Off: index creation overwrites existing files (default on).
  void set_safety(bool on) { safety_ = on; }
  bool safety() const { return safety_; }
  // 1: tables are opened with an exclusive lock, others may not write;
  // 0: shared (default).
  void set_access_mode(int mode) { access_mode_ = mode; }
  int access_mode() const { return access_mode_; }
  // Off: looking up a tag name that does not exist is no error.
  void set_missing_tag_error(bool on) { missing_tag_error_ = on; }

  // Tables. Open takes a name or path, with or without ".dbf", matched
  // without regard to case; *table is the open table, valid until it is
  // closed.
  [[nodiscard]] Status Open(const std::string& name, Table** table, const OpenOptions& options = {});
  // Closes one table, writing what is pending.
  [[nodiscard]] Status Close(Table* table);
  [[nodiscard]] Status CloseAll();
  const std::vector<std::unique_ptr<Table>>& tables() const { return tables_; }

  // Looks a tag up; a missing name is NotFound unless switched off (then
  // *tag is null and the status OK).
  [[nodiscard]] Status FindTag(Table* table, std::string_view name, Tag** tag);

  // Notes that are not errors (a repaired count, a rebuilt index).
  const std::vector<std::string>& notes() const { return notes_; }
  void AddNote(std::string note) { notes_.push_back(std::move(note)); }

  // The fatal end: closes every table and calls the exit handler.
  [[noreturn]] void Exit(const std::string& message);
  void set_exit_handler(ExitHandler handler) { exit_handler_ = std::move(handler); }

 private:
  std::string directory_;
  FileSystem* fs_;
  bool auto_open_ = true;
  bool safety_ = true;
  int access_mode_ = 0;
  bool missing_tag_error_ = true;
  std::vector<std::string> notes_;
  std::vector<std::unique_ptr<Table>> tables_;
  ExitHandler exit_handler_;
};

}  // namespace kpr
