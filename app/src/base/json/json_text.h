#pragma once
// JSON as text.
//
// jsonText: the text of stored and exported documents. Like nlohmann's dump
// (keys in their order, UTF-8 as is), except doubles: the shortest text that
// reads back as the same value, always with a fraction part (1 as 1.0), in
// exponent form below 1e-6 and from 1e21 up, as ECMAScript writes numbers. A
// non-finite double is written null. Integers stay integers.
//
//   jsonText(doc)      {"a":1,"b":0.5}
//   jsonText(doc, 2)   two-space indentation, as dump(2)
//
// jsonValueText: the text form of a loosely typed value, as records show it:
// texts as they are, whole numbers without decimals, other numbers in their
// shortest round-trip form ("2.5", "2.0" for a stored 2.0), booleans
// "true"/"false", null "null", lists and maps as compact JSON.

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <string>

std::string jsonText(const nlohmann::ordered_json& value, int indent = -1);

QString jsonValueText(const nlohmann::ordered_json& value);

// The member `key` of an object; a null value when it is absent or `object`
// is not an object (strict readers then check the type).
const nlohmann::ordered_json& jsonMember(const nlohmann::ordered_json& object, const char* key);
