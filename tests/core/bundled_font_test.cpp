#include "base/text/bundled_font.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

namespace {

// The shipped fonts are read in place from the program; a name that is not
// shipped is refused, not replaced by a system font.
TEST(BundledFont, AShippedFontGivesItsFamilyAndAMissingOneNone) {
  const int id = addBundledFont(QStringLiteral(":/assets/fonts/LiberationSans-Bold.ttf"));
  ASSERT_GE(id, 0);
  EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Liberation Sans")));
  EXPECT_EQ(addBundledFont(QStringLiteral(":/assets/fonts/not-shipped.ttf")), -1);
}

}  // namespace
