#pragma once

#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace CvTypes {

// One tokenized tag: an element or one of its attributes. An element's
// attributes follow it in the array, one level deeper, like its children.
struct TCvTag {
    std::string Name;  // as written
    std::string Text;  // element: its character data (CR, LF and TAB dropped, but the line breaks of
                       // credit words); attribute: its value
    int32_t Level = 0; // nesting depth of the element; attributes one deeper
    int32_t Line = 0;  // the document's line its markup starts on (from 1)
    uint8_t IsAttribute = 0;
};

// Problems of a document, told a line each: the first ten, then how many
// more there were.
class TCvProblemList {
public:
    void Add(std::string Text);
    std::vector<std::string> Lines() const;

private:
    std::vector<std::string> FLines;
    size_t FMore = 0;
};

// The document as a flat array of tags, UTF-8 throughout.
struct TCvTagArray {
    std::vector<TCvTag> Tags;
    int32_t MaxDepth = 0; // the highest Level of any record
};

// The document read from a stream as tags one after the other, the same
// tags in the same order as TokenizeMusicXML gives them. The stream is read
// and decoded whole at construction; markup is read on only as far as asked.
// A tag is handed out once it is complete: an attribute at once, an element
// when it ends (its text is then whole) or when it is empty. The outermost
// containers ("score-partwise", "part") are handed out at their start tag:
// their text, which is only the space between their children, stays out.
// Encodings: UTF-8 (with or without a byte-order mark), UTF-16 by its
// byte-order mark (or by the "<?" it begins with), ISO-8859-1 and
// windows-1252 when the declaration says so. Character and entity references
// are decoded; comments, processing instructions and the DOCTYPE with its
// internal subset are skipped, except the XML declaration, which becomes a
// record named "?xml". CDATA sections are text. A closing tag closes the
// innermost open element of its name, and those opened inside it; one that
// matches no open element closes the innermost. The lexer never fails: what
// it cannot read is skipped.
class TCvTagStream {
public:
    explicit TCvTagStream(TStream& Stream);
    ~TCvTagStream();
    TCvTagStream(const TCvTagStream&) = delete;
    TCvTagStream& operator=(const TCvTagStream&) = delete;

    // Whether the document has tag Index (at or after the first kept),
    // reading on until the tag is complete.
    bool Has(size_t Index);
    // Tag Index, which Has found. References stay valid until Release.
    TCvTag& operator[](size_t Index);
    // The tags before Index are not asked for again.
    void Release(size_t Index);
    // Where the markup is not well-formed, line by line, and what the
    // reading does there; empty for a well-formed document.
    const std::vector<std::string>& Problems() const;
    // How far the document (decoded to UTF-8) has been read, of its size.
    size_t Position() const;
    size_t Size() const;

private:
    class TLexer;
    std::unique_ptr<TLexer> FLexer;
};

// The whole document as one array, for tests and tools.
TCvTagArray TokenizeMusicXML(TStream& Stream);

} // namespace CvTypes
