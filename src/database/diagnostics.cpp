#include "database/diagnostics.h"

void Diagnostics::emit(const std::string& location, const char* kind,
                       const std::string& message) {
  console.flush();
  errors << location << ": " << kind << ": " << message << '\n';
  errors.flush();
}

void Diagnostics::error(int line, const std::string& message) {
  had_error = true;
  emit(input + ":" + std::to_string(line), "error", message);
}

void Diagnostics::warning(int line, const std::string& message) {
  emit(input + ":" + std::to_string(line), "warning", message);
}

void Diagnostics::input_error(const std::string& message) {
  had_error = true;
  emit(input, "error", message);
}

void Diagnostics::file_error(const std::string& path, const std::string& what,
                             const std::string& reason) {
  had_error = true;
  const std::string message = what + ": " + reason;
  if (reported_file_errors.insert(path + '\n' + message).second) emit(path, "error", message);
}
