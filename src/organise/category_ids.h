#pragma once

namespace vantrel::CategoryIDs {

// The nodes the program builds itself. A job's Category holds one of these or a user-made ID.
constexpr int kAllProjects = 0;
constexpr int kDownloading = 1;
constexpr int kCompleted = 2;
constexpr int kScheduled = 3;
constexpr int kIncomplete = 4;
constexpr int kOther = -1;
constexpr int kTrashCan = -2;
// Categories kept in Category.dat have IDs above this; 10 to 12 come preinstalled.
constexpr int kLastBuiltIn = 9;
constexpr int kCompressed = 10;
constexpr int kPrograms = 11;
constexpr int kMultimedia = 12;
// The highest ID handed out before any user-made one (setting CurrentCatID).
constexpr int kFirstHandedOut = 20;

}  // namespace vantrel::CategoryIDs
