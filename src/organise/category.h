#pragma once

#include <QString>

#include "engine/savable.h"

namespace vantrel {

// A node of the category tree: a category (a folder and the file extensions filed into it) or
// a filter (substrings that a download's name, address, comment or folder contains). The
// user-made ones and the preinstalled 10 to 12 are kept in Category.dat; the others are built
// by the program and named from the message table.
class TCategory : public TWDClass {
public:
    // CatType
    static constexpr int kCategory = 1;
    static constexpr int kFilter = 2;

    TCategory() : TWDClass(kCategoryKind) {}

    // The keys of an object in Category.dat. Numbers that do not read are 0; a flag is set
    // only by "True"; a missing flPathSpecified reads as set.
    void Load(TAnStream& stream) override;
    void Save(TAnStream& stream) const override;

    bool isCategory() const { return CatType == kCategory; }
    bool isFilter() const { return CatType == kFilter; }

    int CatType = kCategory;
    int CatID = 0;
    int IconIndex = 0;
    QString CatName;
    QString Folder;  // ends with "/"; "Default" in the file means the default folder
    // Kind 1: the extensions; kind 2: the substrings. Upper case, items joined by ", ".
    QString Extentions;
    bool flCheckExt = false;
    bool flPathSpecified = true;
};

}  // namespace vantrel
