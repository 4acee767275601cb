#include "engine/tasks/DriveParts.h"
#include "engine/tasks/Validation.h"
#include "support/CTypeLocaleScope.h"

#include <gtest/gtest.h>

using namespace tolva;

// The programs run in the user's locale. On a case-blind disk two names that differ only in the case
// of an I are one file in a Turkish locale too, or the second copy would overwrite the first.
TEST(LetterCase, DuplicatesOnACaseBlindDiskInATurkishLocale) {
    testsupport::CTypeLocaleScope turkish(testsupport::TurkishLocales);
    if (turkish.Active().empty())
        GTEST_SKIP() << "no Turkish locale on this system";
    TWindowsDriveParts windows;
    EXPECT_TRUE(HasDuplicates({"C:\\MAPS\\INDEX.JPG", "c:\\maps\\index.jpg"}, windows));
    EXPECT_TRUE(HasDuplicates({"C:\\Maps\\Izmir.map", "C:\\Maps\\izmir.map"}, windows));
    EXPECT_FALSE(HasDuplicates({"C:\\Maps\\Izmir.map", "C:\\Maps\\\xDDzmir.map"}, windows));
    EXPECT_EQ(windows.Compare("C:\\IN", "c:\\in"), 0);
}
