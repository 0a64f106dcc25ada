// The order in which a run takes the nodes of the graph: each time the
// earliest-created node that no edge leads to, with the rule lines whose key
// is its text, until the graph is empty. A node that names a stored table is
// passed over, since rules never change a stored table. When every node left
// has an input, the rules depend on each other in a cycle: that is reported
// and the walk stops, leaving those nodes in the graph. The driver evaluates
// along this walk; the graph picture only records it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "database/database.h"
#include "evaluation/rule_line.h"

// One node as the walk takes it.
struct Pass {
  const std::string& node;
  // The node names a stored table: its rules are not evaluated.
  bool stored;
  // The rule lines whose key is the node's text, in file order.
  const std::vector<const RuleLine*>& rules;
};

// Whether a table name belongs to a stored table at this point of the run.
using StoredTest = std::function<bool(const std::string& table_name)>;

// Takes every node of the database's graph in the run's order, calling `take`
// for each before removing it; false when a cycle stopped the walk.
bool walk_evaluation_order(Database& db, const std::vector<RuleLine>& rules, const StoredTest& is_stored,
                           const std::function<void(const Pass&)>& take);
