#pragma once

#include "platform/LibraryNotice.h"

#include <memory>
#include <string>
#include <vector>

class TIniFile;

// A term (expression): its text as written, its kind (0 inscription,
// 1 dynamic, 2 tempo, 3 MIDI event, 4 repeat) and its playback values, in the
// order of the list file: Value1 the flag (relative change, channel
// replacement, repeat on); Value2 the level, change or tempo percent; Data the
// message bytes as hex pairs or the text of the repeated term. The score's
// term question hands both on in that order.
struct TECTermDescription {
    std::string Text;
    int Kind = 0;
    int Value1 = 0;
    int Value2 = 0;
    std::string Data;
};

// The term library in list order, kept in the list file "Terms.ini". Its
// notice is told when a term leaves the list and when the list is read anew.
class TECTermList {
public:
    explicit TECTermList(std::string File = DefaultFileName()) : FFile(std::move(File)) {}

    const std::string& File() const { return FFile; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TECTermDescription& Items(int Index) const { return *FItems.at(static_cast<size_t>(Index)); }
    TECTermDescription& Add(const TECTermDescription& Term);
    void Clear();
    // The index of a term of the list; -1 when it holds none such.
    int IndexOf(const TECTermDescription* Term) const;
    // Takes the term at Index out of the list and tells the users (nil outside it).
    std::unique_ptr<TECTermDescription> Extract(int Index);
    // Moves the term at From to To (both within the list).
    void Move(int From, int To);
    // Makes the list the terms of Order: a term of the list keeps its entry,
    // any other address (nil among them) stands for a new term. The terms
    // Order leaves out are freed after the users are told once. Returns the
    // list's terms in Order's order.
    std::vector<TECTermDescription*> Assign(const std::vector<const TECTermDescription*>& Order);
    // Puts a term in at Index (clamped to the list).
    void Insert(int Index, std::unique_ptr<TECTermDescription> Term);

    // Empties the list and reads section "Terms" of the file.
    void LoadTerms(const TIniFile& File);
    // "TermMax" and one key "Term" + index per term: text, kind, value 1,
    // value 2 and data joined by ",".
    void SaveTerms(TIniFile& File) const;
    // The term of a kind other than 0 whose text equals Text ignoring case.
    TECTermDescription* FindTerm(const std::string& Text) const;

    // The same on the list's own file.
    void LoadTerms();
    void SaveTerms() const;

    // The file the program keeps the list in.
    static std::string DefaultFileName();

    TLibraryNotice& Notice() { return FNotice; }

private:
    // Takes every term out, tells the users, and frees the old terms.
    void Replace(std::vector<std::unique_ptr<TECTermDescription>> Items);
    std::string FFile;
    std::vector<std::unique_ptr<TECTermDescription>> FItems;
    TLibraryNotice FNotice;
};
