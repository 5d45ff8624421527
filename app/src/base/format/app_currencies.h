#pragma once
// The currencies the business can choose, by ISO 4217 code.

#include <QString>
#include <vector>

struct AppCurrency {
  QString code;
  QString symbol;
  QString name;  // Spanish name

  friend bool operator==(const AppCurrency&, const AppCurrency&) = default;
};

class AppCurrencies {
public:
  // The 19 currencies offered, "CRC" first.
  static const std::vector<AppCurrency>& all();
  // The entry whose code equals `code` exactly (case-sensitive); "CRC" otherwise. Never fails.
  static const AppCurrency& byCode(const QString& code);
};
