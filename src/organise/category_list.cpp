/*
 * Keeps the ordered list of tree nodes, the two detached nodes Other and the Trash Can, and the
 * current node, and stores the user-made and preinstalled categories in a file through TNewStream.
 * Load rebuilds the built-in nodes, reads the file and raises the stored CurrentCatID, so NextID,
 * which reads and rewrites that setting, never hands out an ID already read. Item 0 is always All
 * Projects, whose Folder is the default folder that the folder lookups fall back to. SetCurrentID
 * and RefreshFilterSubstrings prepare what ShowsJob passes to CategoryRules::isMember.
 */
#include "organise/category_list.h"

#include <algorithm>

#include "common/message_table.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "common/stored_values.h"
#include "engine/new_stream.h"
#include "organise/category.h"
#include "organise/category_ids.h"
#include "organise/category_rules.h"
#include "platform/atomic_file.h"
#include "platform/system_io.h"
#include "platform/user_folders.h"

namespace vantrel {

namespace {

using namespace CategoryIDs;

constexpr QStringView kCurrentCatID = u"CurrentCatID";
// A folder that stands for the default download folder in the file.
constexpr QStringView kDefaultFolder = u"Default";

// One node the program builds: its ID, type, icon, and the message numbers of its name and of its
// Extentions text.
struct BuiltIn {
    int id;
    int type;
    int nameMessage;
    int textMessage;
    int icon;
};

// In list order.
constexpr BuiltIn kBuiltIns[] = {
    {kAllProjects, TCategory::kCategory, 155, 155, 0},
    {kDownloading, TCategory::kFilter, 159, 160, 3},
    {kCompleted, TCategory::kFilter, 161, 162, 4},
    {kIncomplete, TCategory::kFilter, 163, 164, 11},
    {kScheduled, TCategory::kFilter, 9, 165, 5},
};
// Other and the Trash Can are built from these but kept outside items_, so they never show in list
// order and encode never writes them.
constexpr BuiltIn kOtherNode{kOther, TCategory::kCategory, 157, 158, 2};
constexpr BuiltIn kTrashNode{kTrashCan, TCategory::kFilter, 368, 369, 12};

// The categories a first start writes: the usual archive, package and media types of a
// Linux desktop, saved into the default folder.
struct Preinstalled {
    int id;
    int nameMessage;
    int icon;
    const char* extensions;
};
constexpr Preinstalled kPreinstalled[] = {
    {kCompressed, 271, 6,
     "7Z, ACE, ARJ, BZ2, CAB, CPIO, GZ, LHA, LZ, LZH, LZMA, RAR, TAR, TBZ, TBZ2, TGZ, TLZ, TXZ, "
     "TZST, XZ, Z, ZIP, ZST"},
    {kPrograms, 272, 7,
     "APK, APPIMAGE, BIN, DEB, EXE, FLATPAK, FLATPAKREF, ISO, JAR, MSI, RPM, RUN, SH, SNAP"},
    {kMultimedia, 273, 8,
     "AAC, AVI, FLAC, FLV, M4A, M4V, MKV, MOV, MP3, MP4, MPEG, MPG, OGG, OGV, OPUS, WAV, WEBM, "
     "WMA, WMV"},
};

int preinstalledNameMessage(int id) {
    for (const Preinstalled& p : kPreinstalled)
        if (p.id == id) return p.nameMessage;
    return -1;
}

std::unique_ptr<TCategory> makeBuiltIn(const BuiltIn& b, const QString& defaultFolder) {
    auto node = std::make_unique<TCategory>();
    node->CatID = b.id;
    node->CatType = b.type;
    node->IconIndex = b.icon;
    node->CatName = Msg(b.nameMessage);
    // A built-in node's Extentions holds a message text, not extensions or substrings.
    node->Extentions = Msg(b.textMessage);
    if (b.type == TCategory::kCategory) node->Folder = defaultFolder;
    node->flPathSpecified = false;
    return node;
}

// An empty DefFolder falls back to the user's downloads folder; a set one gets the trailing slash
// that Folder values keep.
QString settingsDefaultFolder() {
    const QString folder = CurrentSettings()->DefFolder;
    return folder.isEmpty() ? UserFolders::downloadsFolder() : UserFolders::withSlash(folder);
}

}  // namespace

CategoryList::CategoryList(StoredValues& values) : values_(values) {
    addBuiltIns();
}

CategoryList::~CategoryList() = default;

void CategoryList::addBuiltIns() {
    items_.clear();
    const QString folder = settingsDefaultFolder();
    for (const BuiltIn& b : kBuiltIns)
        items_.push_back(makeBuiltIn(b, folder));
    other_ = makeBuiltIn(kOtherNode, folder);
    trashCan_ = makeBuiltIn(kTrashNode, folder);
}

void CategoryList::addPreinstalled() {
    for (const Preinstalled& p : kPreinstalled) {
        auto category = std::make_unique<TCategory>();
        category->CatID = p.id;
        category->IconIndex = p.icon;
        category->CatName = Msg(p.nameMessage);
        category->Folder = DefaultFolder();
        category->Extentions = QString::fromLatin1(p.extensions);
        category->flCheckExt = true;
        category->flPathSpecified = false;
        items_.push_back(std::move(category));
    }
}

std::vector<std::unique_ptr<TCategory>> CategoryList::decode(const QByteArray& text) {
    std::vector<std::unique_ptr<TCategory>> categories;
    TNewStream stream(text);
    // Only categories are wanted: any other object is read as a bare one and dropped.
    const auto bare = [] { return std::make_unique<TClass>(); };
    stream.SetFactory(TAnStream::kDownloadJobType, bare);
    stream.SetFactory(TAnStream::kAnyObjectType, bare);
    stream.SetFactory(TAnStream::kCategoryType, [] { return std::make_unique<TCategory>(); });
    while (!stream.Eof()) {
        std::unique_ptr<TClass> object = stream.ReadObject();
        // A null object or one of another type is skipped; the kCategoryType factory makes
        // TCategory objects, which is what the cast below relies on.
        if (stream.ObjectType() != TAnStream::kCategoryType || !object) continue;
        categories.emplace_back(static_cast<TCategory*>(object.release()));
    }
    return categories;
}

bool CategoryList::Load(const QString& path, QString* error) {
    path_ = path;
    addBuiltIns();
    currentID_ = kAllProjects;
    substrings_.clear();

    const BoundedFile file = readFileBounded(path, kMaxFileBytes);
    if (file.status == BoundedFile::Status::kMissing) {
        // An empty CurrentCatID together with a missing file marks a first start, and only then
        // are the preinstalled categories created and written; a missing file on a later start
        // leaves just the built-in nodes.
        const bool firstStart = values_.ReadSetting(kCurrentCatID).isEmpty();
        // Raised before the first-start check, so either way NextID's first ID is at least 21.
        raiseHandedOut(kFirstHandedOut);
        if (!firstStart) return true;
        addPreinstalled();
        return Save(error);
    }
    if (file.status != BoundedFile::Status::kRead) {
        const QString reason =
            file.status == BoundedFile::Status::kTooLarge ? QStringLiteral("the file is too large")
                                                          : file.error;
        WriteProgramLog(QStringLiteral("Categories not read: ") + path + QStringLiteral(": ") +
                        reason);
        if (error) *error = path + QStringLiteral(": ") + reason;
        return false;
    }

    // Starts at kFirstHandedOut so the setting never falls below 20, even for an empty file; for
    // example, reading IDs 10, 11 and 25 gives 25.
    int highest = kFirstHandedOut;
    for (std::unique_ptr<TCategory>& category : decode(file.contents)) {
        // Only IDs above the built-in ones belong in the file: another would shadow a node
        // the program builds itself.
        if (category->CatID <= kLastBuiltIn || FindByID(category->CatID)) continue;
        // "Default" is resolved to the folder in force at load time, so the next Save writes the
        // resolved path instead.
        if (category->Folder == kDefaultFolder)
            category->Folder = DefaultFolder();
        else if (!category->Folder.isEmpty())
            category->Folder = UserFolders::withSlash(category->Folder);
        // Any type other than filter is treated as a category, including the 0 of a missing key.
        if (category->CatType != TCategory::kFilter) category->CatType = TCategory::kCategory;
        highest = std::max(highest, category->CatID);
        items_.push_back(std::move(category));
    }
    // The preinstalled IDs take their names from the message table in force, not the names stored
    // in the file.
    Retranslate();
    raiseHandedOut(highest);
    return true;
}

void CategoryList::raiseHandedOut(int id) {
    bool ok = false;
    const int stored = values_.ReadSetting(kCurrentCatID).trimmed().toInt(&ok);
    // Only raises: a stored value that parses and is at least `id` stays, so stored 30 with id 25
    // keeps 30; a value that does not parse is overwritten.
    if (ok && stored >= id) return;
    values_.WriteSetting(kCurrentCatID, QString::number(id));
}

QByteArray CategoryList::encode() const {
    TNewStream stream(TAnStream::Mode::kCreate);
    stream.WriteCount(0);
    for (const auto& category : items_)
        if (category->CatID > kLastBuiltIn) stream.WriteObject(*category);
    return stream.Text();
}

bool CategoryList::Save(QString* error) const {
    QString reason;
    if (writeFileAtomically(path_, encode(), 0600, &reason)) return true;
    WriteProgramLog(QStringLiteral("Categories not saved: ") + path_ + QStringLiteral(": ") +
                    reason);
    if (error) *error = path_ + QStringLiteral(": ") + reason;
    return false;
}

TCategory* CategoryList::FindByID(int id) const {
    if (id == kOther) return other_.get();
    if (id == kTrashCan) return trashCan_.get();
    for (const auto& category : items_)
        if (category->CatID == id) return category.get();
    return nullptr;
}

TCategory* CategoryList::append(std::unique_ptr<TCategory> category) {
    items_.push_back(std::move(category));
    return items_.back().get();
}

bool CategoryList::remove(int id) {
    // Built-in IDs cannot be removed, and that includes Other and the Trash Can through their
    // negative IDs; this keeps All Projects as item 0 for DefaultFolder and Current.
    if (id <= kLastBuiltIn) return false;
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [id](const auto& category) { return category->CatID == id; });
    if (it == items_.end()) return false;
    items_.erase(it);
    if (currentID_ == id) SetCurrentID(kAllProjects);
    return true;
}

int CategoryList::NextID() {
    bool ok = false;
    int id = values_.ReadSetting(kCurrentCatID).trimmed().toInt(&ok);
    // For example, setting "20" with user IDs up to 12 gives 21, setting "20" with a node 25 in
    // the list gives 26, and a setting that does not parse counts as 20.
    if (!ok) id = kFirstHandedOut;
    // Never hand out an ID that is still in use, whatever the setting says.
    for (const auto& category : items_)
        id = std::max(id, category->CatID);
    ++id;
    values_.WriteSetting(kCurrentCatID, QString::number(id));
    return id;
}

QString CategoryList::DefaultFolder() const {
    // items_ is never empty: addBuiltIns puts All Projects first, and remove refuses every ID up
    // to kLastBuiltIn.
    return items_.front()->Folder;
}

void CategoryList::SetDefaultFolder(const QString& folder) {
    const QString withSlash = UserFolders::withSlash(folder);
    items_.front()->Folder = withSlash;
    other_->Folder = withSlash;
}

QString CategoryList::FolderOf(const TCategory& category) const {
    // All Projects always gets the default folder; any other category needs flPathSpecified and a
    // non-empty Folder to use its own.
    if (category.CatID != kAllProjects && category.flPathSpecified && !category.Folder.isEmpty())
        return category.Folder;
    return DefaultFolder();
}

QString CategoryList::FolderOfID(int id) const {
    const TCategory* category = FindByID(id);
    return category && category->isCategory() ? FolderOf(*category) : DefaultFolder();
}

const TCategory& CategoryList::CategoryForFileName(const QString& fileName) const {
    // For example, "song.mp3" gives "MP3"; the first category in list order that has flCheckExt
    // set and holds MP3 wins, so an earlier category takes precedence over a later one with the
    // same extension.
    const QString extension = CategoryRules::extensionOf(fileName);
    for (const auto& category : items_)
        if (category->isCategory() && category->flCheckExt &&
            CategoryRules::holdsExtension(category->Extentions, extension))
            return *category;
    const int templateCategory = CurrentSettings()->DefCategory;
    for (const auto& category : items_)
        if (category->isCategory() && category->CatID == templateCategory) return *category;
    return *items_.front();
}

void CategoryList::Retranslate() {
    const auto rename = [](TCategory& node, const BuiltIn& b) {
        node.CatName = Msg(b.nameMessage);
        node.Extentions = Msg(b.textMessage);
    };
    for (const BuiltIn& b : kBuiltIns)
        rename(*FindByID(b.id), b);
    rename(*other_, kOtherNode);
    rename(*trashCan_, kTrashNode);
    for (const auto& category : items_)
        if (const int message = preinstalledNameMessage(category->CatID); message >= 0)
            category->CatName = Msg(message);
}

TCategory& CategoryList::Current() const {
    TCategory* current = FindByID(currentID_);
    return current ? *current : *items_.front();
}

void CategoryList::SetCurrentID(int id) {
    currentID_ = FindByID(id) ? id : kAllProjects;
    RefreshFilterSubstrings();
}

void CategoryList::RefreshFilterSubstrings() {
    substrings_.clear();
    const TCategory& current = Current();
    // The built-in filters hold a description, not substrings: they go by their own rule.
    if (current.isFilter() && current.CatID > kLastBuiltIn)
        substrings_ = CategoryRules::itemsOf(current.Extentions);
}

bool CategoryList::ShowsJob(const TDClass& job) const {
    // The ID is passed apart from the node because isMember decides the built-in nodes by their
    // number alone.
    return CategoryRules::isMember(currentID_, &Current(), substrings_, job);
}

}  // namespace vantrel
