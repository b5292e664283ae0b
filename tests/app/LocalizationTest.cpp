#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "engine/DayTime.h"
#include "platform/Localization.h"
#include "tests/support/ScopedCatalogue.h"
#include "toolkit/LocalizedString.h"

namespace tollmeter {
namespace {

// The German catalogue compiled into the build tree. The machine need not
// have a German locale: glibc takes the language from LANGUAGE whenever the
// message locale is not plain "C", so C.UTF-8 with LANGUAGE=de is enough.
class GermanCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::ScopedCatalogue::built("de")) {
            GTEST_SKIP() << "the German catalogue is not built: build the target `translations` "
                            "(needs msgfmt)";
        }
        m_catalogue.emplace(test::ScopedEnvironment::Entries{
            {"LC_MESSAGES", std::nullopt}, {"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "de"}});
    }
    void TearDown() override { m_catalogue.reset(); }

private:
    std::optional<test::ScopedCatalogue> m_catalogue;
};

TEST_F(GermanCatalogueTest, TextsComeBackInGerman) {
    struct Case {
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {"Call Type", "Anrufart"},
        {"Min Left", "Restminuten"},
        {"Round up to the higher min", "Auf volle Minute aufrunden"},
        {"error code", "Fehlercode"},
        // The line break is part of the key.
        {"Some problems have occurred.\nClear DB is not successful",
         "Es sind Probleme aufgetreten.\nDB leeren war nicht erfolgreich"},
        {"Do you want to clear the database maintained by Voxtally?\n\nTake note that this will "
         "not clear the default iPhone Recent Call database",
         "M\xc3\xb6"
         "chten Sie die von Voxtally gef\xc3\xbchrte Datenbank leeren?\n\nDie Datenbank der "
         "letzten Anrufe des iPhone wird dadurch nicht gel\xc3\xb6scht"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(Localization::localizedString(c.english), c.german);
        EXPECT_EQ(ui::tr_(c.english), QString::fromUtf8(c.german));
    }
}

TEST_F(GermanCatalogueTest, EngineAndToolkitTextsAreFound) {
    EXPECT_EQ(DayTime(3, 8, 5).description(), "Do 0805 hrs");
    EXPECT_EQ(DayTime(6, 23, 59).description(), "So 2359 hrs");
    EXPECT_EQ(ui::tr_("Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(ui::tr_("Back"), QStringLiteral("Zur\u00fcck"));
}

TEST_F(GermanCatalogueTest, TextWithoutEntryComesBackUnchanged) {
    EXPECT_EQ(Localization::localizedString("No such text in any catalogue"),
              "No such text in any catalogue");
    // Keys are exact: other case or a missing full stop is another text.
    EXPECT_EQ(Localization::localizedString("call type"), "call type");
    EXPECT_EQ(Localization::localizedString("Some problems have occurred."),
              "Some problems have occurred.");
    EXPECT_EQ(ui::tr_(""), QString());
}

// One English text, two German ones by where it is shown; a context without
// an entry of its own falls back to the text's plain entry.
TEST_F(GermanCatalogueTest, MessageContextChoosesAmongTranslationsOfOneText) {
    EXPECT_EQ(Localization::localizedString("Num"), "Nr.");
    EXPECT_EQ(Localization::localizedString("count", "Num"), "Anz.");
    EXPECT_EQ(ui::tr_("count", "Num"), QStringLiteral("Anz."));
    EXPECT_EQ(Localization::localizedString("no such context", "Num"), "Nr.");
    EXPECT_EQ(Localization::localizedString("count", "No such text"), "No such text");
}

// LANG=de_DE.UTF-8 alone chooses German, also where that locale is not
// generated (as on a fresh machine).
TEST_F(GermanCatalogueTest, GermanLangAloneChoosesTheCatalogue) {
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    Localization::bindCatalogue(TOLLMETER_BUILD_LOCALE);
    EXPECT_EQ(Localization::localizedString("Call Type"), "Anrufart");
}

TEST_F(GermanCatalogueTest, PlainCLocaleShowsEnglish) {
    ::setenv("LC_ALL", "C", 1);
    Localization::bindCatalogue(TOLLMETER_BUILD_LOCALE);
    EXPECT_EQ(Localization::localizedString("Call Type"), "Call Type");
}

}  // namespace
}  // namespace tollmeter
