#include "database/diagnostics.h"

#include "database/messages.h"

void Diagnostics::emit(const std::string& location, const char* kind,
                       const std::string& message) {
  console.flush();
  errors << location << ": " << kind << ": " << message << '\n';
  errors.flush();
}

std::string Diagnostics::place(int line, int column) const {
  std::string location = input + ":" + std::to_string(line);
  if (column > 0) location += ":" + std::to_string(column);
  return location;
}

void Diagnostics::error(int line, int column, const std::string& message) {
  ++error_count;
  emit(place(line, column), "error", message);
}

void Diagnostics::warning(int line, int column, const std::string& message) {
  ++warning_count;
  emit(place(line, column), "warning", message);
}

void Diagnostics::input_error(const std::string& message) {
  ++error_count;
  emit(input, "error", message);
}

void Diagnostics::file_error(const std::string& path, const std::string& what,
                             const std::string& reason) {
  const std::string message = what + ": " + reason;
  if (!reported_file_errors.insert(path + '\n' + message).second) return;
  ++error_count;
  emit(path, "error", message);
}

void Diagnostics::report_counts() {
  if (error_count == 0 && warning_count == 0) return;
  console.flush();
  errors << message::closing_count(error_count, warning_count) << '\n';
  errors.flush();
}
