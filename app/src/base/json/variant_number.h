#pragma once
// Number checks for loosely typed records (payment entries, dialog results):
// which QVariant types hold a whole number, and which any number. Text that
// looks like a number is not one.

#include <QVariant>

inline bool isIntegralVariant(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

inline bool isNumberVariant(const QVariant& v) {
  return isIntegralVariant(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}
