/*
 * Turns the text source of a language file into a list of forms with their entries and messages.
 * The constructor splits the text into lines; Parse then hands each line that is not blank or a
 * remark to a handler, and entries and messages go to the form started last. The value readers
 * share a position that each moves past what it has read, so their calls follow the order of the
 * text, and End makes sure nothing is left. The first error throws an Exception with the source
 * name and line number.
 */
#include "controls/LanguageSource.h"

#include "platform/Text.h"

#include <cctype>
#include <cstdlib>

namespace {

class TSourceParser {
public:
    TSourceParser(const std::string& text, const std::string& sourceName, int codePage)
        : FName(sourceName),
          FCodePage(codePage == 1251 ? 1251 : 1252)
    {
        size_t start = 0;
        // The <= lets an empty text, or one that ends in a line break, give one last empty line,
        // which Parse skips.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            FLines.push_back(line);
            start = end + 1;
        }
    }

    std::vector<TLanguageForm> Parse()
    {
        // FLine is a member since Fail reports it and Lines moves it on across a list.
        for (FLine = 0; FLine < FLines.size(); ++FLine) {
            std::string line = Trim(FLines[FLine]);
            if (line.empty() || line[0] == '#') continue;
            if (line[0] == '[')
                StartForm(line);
            else if (line.compare(0, 8, "message ") == 0)
                AddMessage(line.substr(8));
            else
                AddEntry(line);
        }
        // Hands the forms over without a copy; the parser is spent afterwards.
        return std::move(FForms);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw Exception(FName + ":" + std::to_string(FLine + 1) + ": " + what);
    }

    static std::string Trim(const std::string& s)
    {
        size_t from = s.find_first_not_of(" \t");
        if (from == std::string::npos) return std::string();
        size_t to = s.find_last_not_of(" \t");
        return s.substr(from, to - from + 1);
    }

    TLanguageForm& Form()
    {
        if (FForms.empty()) Fail("an entry before the first [form]");
        return FForms.back();
    }

    void StartForm(const std::string& line)
    {
        // A length under 3 means "[]" or less, so a name has at least one character. Spaces inside
        // the brackets are kept as part of the name.
        if (line.size() < 3 || line.back() != ']') Fail("a form line is [Name]");
        std::string name = line.substr(1, line.size() - 2);
        for (const TLanguageForm& form : FForms)
            if (form.Name == name) Fail("form \"" + name + "\" given twice");
        FForms.push_back(TLanguageForm{name, {}, {}});
    }

    void AddMessage(const std::string& rest)
    {
        size_t eq = rest.find('=');
        if (eq == std::string::npos) Fail("a message line is: message N = \"text\"");
        std::string number = Trim(rest.substr(0, eq));
        TLanguageForm& form = Form();
        // Numbers have to run 0, 1, 2 and so on, so that the written number equals the index in
        // Messages; after two messages only 2 is accepted.
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
            std::strtoul(number.c_str(), nullptr, 10) != form.Messages.size())
            Fail("the next message of this form is number " + std::to_string(form.Messages.size()));
        size_t pos = 0;
        std::string value = Trim(rest.substr(eq + 1));
        form.Messages.push_back(Quoted(value, pos));
        End(value, pos);
    }

    void AddEntry(const std::string& line)
    {
        // The first = ends the path, so a quoted text may hold further ones.
        size_t eq = line.find('=');
        if (eq == std::string::npos) Fail("an entry line is: Path = value");
        std::string path = Trim(line.substr(0, eq));
        if (path.empty() || path.find_first_of(" \t\"") != std::string::npos) Fail("a path without spaces or quotes");
        TLanguageForm& form = Form();
        std::string value = Trim(line.substr(eq + 1));
        size_t pos = 0;
        if (value == "{") {
            form.Entries.push_back(TLanguageEntry{path, Lines()});
        } else if (value.compare(0, 5, "font(") == 0) {
            // For font("Serif", 1, 9) reading starts at 5, just past the bracket, and gives the
            // name Serif, charset 1 and size 9. The limits 255 and 65535 match the field types, so
            // the casts lose nothing.
            pos = 5;
            TLanguageFont font;
            font.Name = Quoted(value, pos);
            Expect(value, pos, ',');
            font.Charset = static_cast<uint8_t>(Number(value, pos, 255));
            Expect(value, pos, ',');
            font.Size = static_cast<uint16_t>(Number(value, pos, 65535));
            Expect(value, pos, ')');
            End(value, pos);
            form.Entries.push_back(TLanguageEntry{path, font});
        } else {
            form.Entries.push_back(TLanguageEntry{path, Quoted(value, pos)});
            End(value, pos);
        }
    }

    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        const size_t start = FLine;
        // Returning at the closing brace leaves FLine on that line, and the loop in Parse then
        // steps past it.
        for (++FLine; FLine < FLines.size(); ++FLine) {
            std::string line = Trim(FLines[FLine]);
            if (line.empty() || line[0] == '#') continue;
            if (line == "}") return lines;
            size_t pos = 0;
            lines.push_back(Quoted(line, pos));
            End(line, pos);
        }
        // Reports the line that opened the list, as FLine has run past the last line by now.
        FLine = start;
        Fail("a list without its closing }");
    }

    void Skip(const std::string& s, size_t& pos) const
    {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
    }

    void Expect(const std::string& s, size_t& pos, char c) const
    {
        Skip(s, pos);
        if (pos >= s.size() || s[pos] != c) Fail(std::string("'") + c + "' expected");
        ++pos;
    }

    void End(const std::string& s, size_t& pos) const
    {
        Skip(s, pos);
        if (pos != s.size()) Fail("unexpected text after the value");
    }

    unsigned long Number(const std::string& s, size_t& pos, unsigned long max) const
    {
        Skip(s, pos);
        size_t from = pos;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
        // At most six digits keeps strtoul from overflowing, so 1000000 already fails here, while
        // 300 with a limit of 255 fails at the test below.
        if (pos == from || pos - from > 6) Fail("a number expected");
        unsigned long n = std::strtoul(s.substr(from, pos - from).c_str(), nullptr, 10);
        if (n > max) Fail("a number up to " + std::to_string(max) + " expected");
        return n;
    }

    // A quoted text at pos, as bytes of the code page.
    std::string Quoted(const std::string& s, size_t& pos) const
    {
        Skip(s, pos);
        if (pos >= s.size() || s[pos] != '"') Fail("a text in double quotes expected");
        std::string utf8;
        for (++pos; pos < s.size() && s[pos] != '"'; ++pos) {
            if (s[pos] != '\\') {
                utf8 += s[pos];
                continue;
            }
            // A backslash as the last character leaves pos at the end, so the missing quote is
            // reported below.
            if (++pos >= s.size()) break;
            switch (s[pos]) {
            case '"': utf8 += '"'; break;
            case '\\': utf8 += '\\'; break;
            case 'n': utf8 += '\n'; break;
            case 'r': utf8 += '\r'; break;
            case 't': utf8 += '\t'; break;
            default: Fail(std::string("unknown escape \\") + s[pos]);
            }
        }
        if (pos >= s.size()) Fail("a text without its closing quote");
        ++pos;
        std::string bytes = Text::Utf8ToCodePage(utf8, FCodePage);
        // Converting back must give the same text; a character the code page lacks would not
        // survive the round trip and is refused rather than written altered.
        if (Text::CodePageToUtf8(bytes, FCodePage) != utf8)
            Fail("a text with characters outside Windows-" + std::to_string(FCodePage));
        return bytes;
    }

    std::string FName;
    int FCodePage;
    std::vector<std::string> FLines;
    size_t FLine = 0;
    std::vector<TLanguageForm> FForms;
};

} // namespace

std::vector<TLanguageForm> ParseLanguageSource(const std::string& text, const std::string& sourceName, int codePage)
{
    return TSourceParser(text, sourceName, codePage).Parse();
}
