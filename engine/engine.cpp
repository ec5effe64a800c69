#include "engine/engine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>

namespace kpr {

Engine::Engine(std::string directory, FileSystem* fs) : directory_(std::move(directory)), fs_(fs) {}

// Tables still open are closed without a word: whoever left them open has
// already failed or ended, and said so.
Engine::~Engine() { (void)CloseAll(); }

Status Engine::Open(const std::string& name, Table** out, const OpenOptions& options) {
  *out = nullptr;
  std::string file = name;
  std::string base = BaseName(name);
  const auto dot = base.rfind('.');
  if (dot == std::string::npos) {
    file += ".dbf";
  } else {
    base.resize(dot);
  }
  const std::string path = ResolvePath(fs_, directory_, file);
  const TableContext context{fs_, access_mode_ == 1, &notes_};
  std::unique_ptr<Table> table;
  KPR_RETURN_IF_ERROR(
      Table::Open(context, path, base, /*writable=*/!options.read_only, auto_open_, &table));
  tables_.push_back(std::move(table));
  *out = tables_.back().get();
  return Status::OK();
}

Status Engine::Close(Table* table) {
  auto it = std::find_if(tables_.begin(), tables_.end(),
                         [&](const auto& t) { return t.get() == table; });
  if (it == tables_.end()) return Status::OK();
  Status s = (*it)->Close();
  tables_.erase(it);
  return s;
}

Status Engine::CloseAll() {
  Status first;
  while (!tables_.empty()) {
    Status s = Close(tables_.back().get());
    if (first.ok() && !s.ok()) first = s;
  }
  return first;
}

Status Engine::FindTag(Table* table, std::string_view name, Tag** tag) {
  *tag = table->FindTag(name);
  if (*tag == nullptr && missing_tag_error_) {
    return Status::NotFound(table->file_name() + ": no index tag named " + std::string(name));
  }
  return Status::OK();
}

void Engine::Exit(const std::string& message) {
  (void)CloseAll();  // ending anyway: the message says why
  if (exit_handler_) exit_handler_(message);
  // No handler, or one that returned: end the process here.
  if (!message.empty()) std::cerr << message << "\n";
  std::exit(EXIT_FAILURE);
}

}  // namespace kpr
