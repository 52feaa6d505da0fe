/*
 * Load and Save move a category's eight fields through a TAnStream under the same key names and in
 * the same order, so Load reads back the objects Save writes.
 */
#include "organise/category.h"

#include "engine/an_stream.h"

namespace vantrel {

void TCategory::Load(TAnStream& stream) {
    CatType = stream.ReadInteger("CatType", 0);
    CatID = stream.ReadInteger("CatID", 0);
    IconIndex = stream.ReadInteger("IconIndex", 0);
    CatName = stream.ReadText("CatName");
    Folder = stream.ReadText("Folder");
    Extentions = stream.ReadText("Extentions");
    flCheckExt = stream.ReadFlag("flCheckExt", false);
    // Unlike flCheckExt, whose default is false, a missing key here reads as true.
    flPathSpecified = stream.ReadFlag("flPathSpecified", true);
}

void TCategory::Save(TAnStream& stream) const {
    stream.WriteInteger("CatType", CatType);
    stream.WriteInteger("CatID", CatID);
    stream.WriteInteger("IconIndex", IconIndex);
    stream.WriteText("CatName", CatName);
    stream.WriteText("Folder", Folder);
    stream.WriteText("Extentions", Extentions);
    stream.WriteFlag("flCheckExt", flCheckExt);
    stream.WriteFlag("flPathSpecified", flPathSpecified);
}

}  // namespace vantrel
