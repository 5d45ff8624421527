// What every test unit includes: the core set and the test framework.
#pragma once

#include "core_pch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
