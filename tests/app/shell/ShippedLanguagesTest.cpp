// The languages shipped beside English: each holds every text English has,
// and each loads beside the program with its own texts.

#include "controls/ECLanguage.h"
#include "controls/LanguageFile.h"
#include "controls/LanguageSource.h"
#include "platform/Text.h"

#include <gtest/gtest.h>
#include <QObject>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const Languages[] = {"DEU", "FRA", "ITA", "RUS", "UKR"};

std::vector<TLanguageForm> Source(const std::string& Code)
{
    std::ifstream in(std::string(CV_RESOURCES_DIR) + "/languages/" + Code + ".txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return ParseLanguageSource(text.str(), Code + ".txt", LanguageCodePage(Code));
}

int Placeholders(const std::string& Text)
{
    int n = 0;
    for (size_t at = Text.find("%s"); at != std::string::npos; at = Text.find("%s", at + 2)) ++n;
    return n;
}

} // namespace

// Every window, property entry and message of English, with as many "%s",
// and a text wherever English has one.
TEST(ShippedLanguages, EachHoldsEveryEnglishText)
{
    const std::vector<TLanguageForm> english = Source("ENU");
    ASSERT_FALSE(english.empty());
    for (const char* code : Languages) {
        SCOPED_TRACE(code);
        const std::vector<TLanguageForm> forms = Source(code);
        std::map<std::string, const TLanguageForm*> byName;
        for (const TLanguageForm& form : forms) byName[form.Name] = &form;
        for (const TLanguageForm& form : english) {
            const auto found = byName.find(form.Name);
            if (found == byName.end()) {
                ADD_FAILURE() << "no window " << form.Name;
                continue;
            }
            const TLanguageForm& other = *found->second;
            EXPECT_EQ(other.Messages.size(), form.Messages.size()) << form.Name;
            for (size_t i = 0; i < std::min(other.Messages.size(), form.Messages.size()); ++i) {
                EXPECT_EQ(Placeholders(other.Messages[i]), Placeholders(form.Messages[i])) << form.Name << " " << i;
                EXPECT_EQ(other.Messages[i].empty(), form.Messages[i].empty()) << form.Name << " " << i;
            }
            for (const TLanguageEntry& entry : form.Entries) {
                const bool there =
                    std::any_of(other.Entries.begin(), other.Entries.end(), [&](const TLanguageEntry& e) {
                        return e.Path == entry.Path && e.Value.index() == entry.Value.index();
                    });
                EXPECT_TRUE(there) << form.Name << " " << entry.Path;
            }
        }
    }
}

// The language files built beside the program load with their own texts.
TEST(ShippedLanguages, EachLoadsItsTextsBesideTheProgram)
{
    QObject owner;
    TECLanguage engine(&owner);
    const struct {
        const char* Code;
        const char* Cancel;
    } cases[] = {{"DEU", "Abbrechen"},
                 {"FRA", "Annuler"},
                 {"ITA", "Annulla"},
                 {"RUS", "\u041e\u0442\u043c\u0435\u043d\u0430"},
                 {"UKR", "\u0421\u043a\u0430\u0441\u0443\u0432\u0430\u0442\u0438"},
                 {"ENU", "Cancel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        engine.LoadLanguage(c.Code);
        const std::optional<TLanguageRecord> record = engine.FindFormRecord("FMessageBlock");
        ASSERT_TRUE(record.has_value());
        const std::optional<std::string> cancel = record->Message(1);
        ASSERT_TRUE(cancel.has_value());
        EXPECT_EQ(Text::CodePageToUtf8(*cancel, engine.CodePage()), c.Cancel);
    }
}
