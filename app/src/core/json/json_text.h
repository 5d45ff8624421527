#pragma once
// The text form of a loosely typed JSON value, as records show it: texts as
// they are, whole numbers without decimals, other numbers in their shortest
// round-trip form ("2.5", "2.0" for a stored 2.0), booleans "true"/"false",
// null "null", lists and maps as compact JSON.

#include <QString>

#include <nlohmann/json_fwd.hpp>

QString jsonValueText(const nlohmann::ordered_json& value);
