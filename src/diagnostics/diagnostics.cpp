#include "diagnostics/diagnostics.h"

#include "diagnostics/message_text.h"
#include "diagnostics/output_messages.h"

namespace {

// Adds the wording of `text`, numbers left out, to an FNV-1a hash.
uint64_t hash_wording(uint64_t hash, std::string_view text) {
  for (const char c : text) {
    if (c >= '0' && c <= '9') continue;
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  }
  return hash;
}

// The kind of a message: its severity and its wording without numbers and
// without everything from the first quote to the last. Every input text a
// message holds is quoted, so a kind never depends on the input's texts,
// however many quotes they hold themselves.
uint64_t kind_of(const char* severity, const std::string& message) {
  uint64_t hash = hash_wording(0xcbf29ce484222325, severity);
  const std::string_view text = message;
  const size_t first = text.find('\'');
  if (first == std::string_view::npos) return hash_wording(hash, text);
  hash = hash_wording(hash, text.substr(0, first));
  return hash_wording(hash_wording(hash, "''"), text.substr(text.rfind('\'') + 1));
}

}  // namespace

void Diagnostics::set_input(const std::string& path) { input = message::file_label(path); }

void Diagnostics::emit(const std::string& location, const char* kind, const std::string& message) {
  write_line(location, ": ", kind, ": ", message);
}

std::string Diagnostics::place(int line, int column) const {
  std::string location = input + ":" + std::to_string(line);
  if (column > 0) {
    location += ':';
    location += std::to_string(column);
  }
  return location;
}

// Shows a diagnostic of a line, unless its scope has shown enough of its kind.
void Diagnostics::report(int line, int column, const char* severity, const std::string& message) {
  if (!scope.empty()) {
    const uint64_t key = kind_of(severity, message);
    auto [found, added] = kinds.try_emplace(key, Kind{severity});
    if (added) kinds_in_order.push_back(key);
    Kind& kind = found->second;
    if (++kind.count > kShownPerKind) return;
    kind.last_shown_line = line;
  }
  emit(place(line, column), severity, message);
  if (column > 0 && source_lines && line >= 1 && static_cast<size_t>(line) <= source_lines->size()) {
    errors << message::source_excerpt((*source_lines)[static_cast<size_t>(line) - 1], line, column);
    errors.flush();
  }
}

bool Diagnostics::would_show(const char* severity, const std::string& message) const {
  if (scope.empty()) return true;
  const auto found = kinds.find(kind_of(severity, message));
  return found == kinds.end() || found->second.count < kShownPerKind;
}

void Diagnostics::error(int line, int column, const std::string& message) {
  ++error_count;
  report(line, column, "error", message);
}

void Diagnostics::warning(int line, int column, const std::string& message) {
  ++warning_count;
  report(line, column, "warning", message);
}

void Diagnostics::input_error(const std::string& message) {
  ++error_count;
  emit(input, "error", message);
}

void Diagnostics::input_warning(const std::string& message) {
  ++warning_count;
  emit(input, "warning", message);
}

void Diagnostics::program_error(const std::string& message) {
  ++error_count;
  write_line(message);
}

void Diagnostics::file_error(const std::string& path, const std::string& what, const std::string& reason) {
  const std::string message = reason.empty() ? what : what + ": " + reason;
  if (!reported_file_errors.insert(path + '\n' + message).second) return;
  ++error_count;
  emit(message::file_label(path), "error", message);
}

void Diagnostics::begin_scope(std::string description) {
  end_scope();
  scope = std::move(description);
}

void Diagnostics::end_scope() {
  for (const uint64_t key : kinds_in_order) {
    const Kind& kind = kinds.at(key);
    if (kind.count <= kShownPerKind) continue;
    emit(input, kind.severity,
         message::not_shown(kind.count - kShownPerKind, kind.severity, kind.last_shown_line, scope));
  }
  abandon_scope();
}

void Diagnostics::abandon_scope() noexcept {
  kinds.clear();
  kinds_in_order.clear();
  scope.clear();
}

void Diagnostics::report_counts() {
  end_scope();
  progress_line->clear();
  if (error_count == 0 && warning_count == 0) return;
  write_line(message::closing_count(error_count, warning_count));
}
