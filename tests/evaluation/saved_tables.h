// The text of a random program's input (its rule lines, then its stored
// tables, each with columns c0, c1, ...) and the tables of a saved database,
// for the tests that hold --recursive to a naive reference.
#pragma once

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using Row = std::vector<std::string>;
using Tables = std::map<std::string, std::set<Row>>;
using TableRows = std::map<std::string, std::vector<Row>>;

// The rule lines, an empty line, then each stored table as the input holds
// it; `widths` gives each table's number of columns.
inline std::string input_text(const std::vector<std::string>& rule_lines, const Tables& stored,
                              const std::map<std::string, size_t>& widths) {
  std::string text;
  for (const std::string& line : rule_lines) text += line + "\n";
  for (const auto& [name, rows] : stored) {
    text += "\n" + name + "(";
    for (size_t j = 0; j < widths.at(name); ++j) text += (j ? ",c" : "c") + std::to_string(j);
    text += ")\n";
    for (const Row& row : rows) {
      for (size_t j = 0; j < row.size(); ++j) text += (j ? "," : "") + row[j];
      text += "\n";
    }
  }
  return text;
}

// The rows of each table of a saved database, in their order.
inline TableRows saved_tables(const std::string& text) {
  TableRows tables;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line) && !line.empty()) {
  }  // the rule section
  std::vector<Row>* table = nullptr;
  while (std::getline(in, line)) {
    if (line.empty()) {
      table = nullptr;
    } else if (!table) {
      table = &tables[line.substr(0, line.find('('))];
    } else {
      Row row;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, ',');) row.push_back(cell);
      table->push_back(row);
    }
  }
  return tables;
}
