#pragma once

#include "domain/access/user_model.h"

#include <optional>

class UserWithRoleModel {
public:
  UserModel user;
  std::optional<QString> roleName;  // none when the user has no role

  qint64 id() const { return user.id; }
};
