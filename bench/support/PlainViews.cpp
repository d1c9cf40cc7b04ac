/*
 * Gives the plain-view benchmarks a card list model, a request dispatcher, four QML window kinds
 * built from inline sources, and helpers that write files so they survive a crash. PlainCards
 * keeps every card it was given or inserted in m_cards and shows them through index vectors. m_all
 * holds the current order of live cards, m_rows holds the part of it that matches the query, and
 * m_sorted caches one order per sort key until the set of cards changes. The QML sources call
 * requests.request(name, argument) for their actions, and PlainRequests passes the argument to the
 * handler stored under that name. The durable helpers write to a temporary file, flush it, rename
 * it over the target and then flush the folder.
 */
#include "support/PlainViews.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <numeric>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kavelo::bench {

PlainCards::PlainCards(std::vector<Card> cards, QObject* parent)
    : QAbstractListModel(parent)
    , m_cards(std::move(cards))
{
    // Rows start as the indices 0..n-1 in the order given, and all of them are shown since no
    // query is set yet.
    m_all.resize(m_cards.size());
    std::iota(m_all.begin(), m_all.end(), std::size_t { 0 });
    m_rows = m_all;
}

void PlainCards::filter()
{
    // An empty query shows every live card. Otherwise matching keeps m_all's order, so a sort
    // survives a search: "proj" matches "Project 4" but not "Workspace 2".
    if (m_query.isEmpty()) {
        m_rows = m_all;
        return;
    }
    m_rows.clear();
    for (const std::size_t row : m_all) {
        if (m_cards[row].name.contains(m_query, Qt::CaseInsensitive))
            m_rows.push_back(row);
    }
}

void PlainCards::setQuery(const QString& query)
{
    // A query can drop or bring back any set of rows, so the model is reset rather than told of
    // changes row by row.
    beginResetModel();
    m_query = query;
    filter();
    endResetModel();
}

int PlainCards::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PlainCards::data(const QModelIndex& index, int role) const
{
    // The row is checked against count() before at(), so a stale index from a view returns an
    // empty value.
    if (!index.isValid() || index.row() >= count())
        return {};
    const Card& card = at(index.row());
    switch (role) {
    case IdRole:
        return card.id;
    case NameRole:
        return card.name;
    case DateRole:
        return card.date;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlainCards::roleNames() const
{
    return { { IdRole, "cardId" }, { NameRole, "name" }, { DateRole, "date" } };
}

void PlainCards::sort(int order)
{
    beginResetModel();
    m_order = order;
    // Orders are cached by key. Each cached vector holds the same cards as m_all, because remove,
    // clear and insertFirst empty the cache whenever the set of cards changes.
    auto sorted = m_sorted.find(order);
    if (sorted == m_sorted.end()) {
        std::vector<std::size_t> rows = m_all;
        // Order 0 sorts by `used`, and any order other than 0 or 1 sorts by `saved`, both largest
        // first. Order 1 sorts by name ignoring case, so "apple" comes before "Banana".
        const auto key = [&](std::size_t row) { return order == 0 ? m_cards[row].used : m_cards[row].saved; };
        if (order == 1) {
            // The stable sort starts from the current m_all, so cards with equal keys keep the
            // order they had when this key was first sorted.
            std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
                return m_cards[a].name.compare(m_cards[b].name, Qt::CaseInsensitive) < 0;
            });
        } else {
            std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) { return key(a) > key(b); });
        }
        sorted = m_sorted.emplace(order, std::move(rows)).first;
    }
    // The sorted order replaces m_all and the query is applied again, so a search stays in force
    // across a sort.
    m_all = sorted->second;
    filter();
    endResetModel();
}

bool PlainCards::remove(const QString& id)
{
    // Only shown rows are searched: a card hidden by the query is not found and false comes back.
    // The model row removed is the card's position in m_rows.
    const auto found
        = std::find_if(m_rows.begin(), m_rows.end(), [&](std::size_t row) { return m_cards[row].id == id; });
    if (found == m_rows.end())
        return false;
    const int row = static_cast<int>(found - m_rows.begin());
    beginRemoveRows({}, row, row);
    // The card stays in m_cards and only its index leaves m_all and m_rows, so the other indices
    // stay valid. The cache also holds that index, so it is cleared.
    m_all.erase(std::find(m_all.begin(), m_all.end(), *found));
    m_rows.erase(found);
    m_sorted.clear();
    endRemoveRows();
    return true;
}

void PlainCards::clear()
{
    beginResetModel();
    // Only the index vectors are emptied. m_cards keeps its entries, so cards inserted later get
    // indices past the old ones.
    m_all.clear();
    m_rows.clear();
    m_sorted.clear();
    endResetModel();
}

void PlainCards::insertFirst(Card card)
{
    beginInsertRows({}, 0, 0);
    // The new card's index is m_cards.size() - 1, after the kept entries. It goes to the front of
    // both the order and the shown rows, which matches the insert announced at row 0.
    m_cards.push_back(std::move(card));
    m_all.insert(m_all.begin(), m_cards.size() - 1);
    m_rows.insert(m_rows.begin(), m_cards.size() - 1);
    m_sorted.clear();
    endInsertRows();
}

void PlainRequests::request(const QString& what, const QVariant& argument)
{
    // A name with no handler is ignored, so QML actions that nothing is registered for do nothing.
    const auto handler = m_handlers.find(what);
    if (handler != m_handlers.end())
        handler->second(argument);
}

namespace {

// The main window's kind: a tool bar with a search field, a grid of cards (an icon strip, the name, the date and a
// Restore button each), the sort menu, a delete confirmation and a settings page made ahead.
constexpr const char* mainQml = R"(
import QtQuick
import QtQuick.Controls.Basic

Window {
    id: root
    objectName: "plainWindow"
    required property QtObject requests
    required property QtObject cards
    property real gridX: 0
    property real gridY: 56
    property real gridWidth: width
    property real gridHeight: height - gridY
    property real cellWidth: 200
    property real cellHeight: 246
    color: "white"

    function askDelete(id) {
        confirm.cardId = id
        confirm.open()
    }

    Row {
        x: 12
        y: 10
        spacing: 8
        Button {
            id: sortButton
            objectName: "plainSortButton"
            text: "Sort"
            onClicked: sortMenu.open()
            Menu {
                id: sortMenu
                objectName: "plainSortMenu"
                y: sortButton.height
                MenuItem { text: "Recently used"; onTriggered: root.requests.request("sort", 0) }
                MenuItem { text: "Name"; onTriggered: root.requests.request("sort", 1) }
                MenuItem { text: "Last saved"; onTriggered: root.requests.request("sort", 2) }
            }
        }
        Button {
            objectName: "plainSettingsButton"
            text: "Settings"
            onClicked: settings.visible = true
        }
        TextField {
            objectName: "plainSearch"
            width: 240
            placeholderText: "Search"
            onTextEdited: root.requests.request("query", text)
        }
    }

    GridView {
        id: grid
        objectName: "plainGrid"
        x: root.gridX
        y: root.gridY
        width: root.gridWidth
        height: root.gridHeight
        clip: true
        cellWidth: root.cellWidth
        cellHeight: root.cellHeight
        reuseItems: true
        model: root.cards
        delegate: Item {
            id: card
            objectName: "plainCard"
            required property string cardId
            required property string name
            required property string date
            width: grid.cellWidth
            height: grid.cellHeight
            Rectangle {
                anchors.fill: parent
                anchors.margins: 8
                radius: 10
                color: "#f6f6f6"
                border.color: "#d8d8d8"
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.requests.request("detail", card.cardId)
                }
                Row {
                    x: 12
                    y: 12
                    spacing: 6
                    Repeater {
                        model: 4
                        Rectangle { width: 28; height: 28; radius: 7; color: "#8fa8c8" }
                    }
                }
                Text {
                    objectName: "plainCardName"
                    x: 12
                    y: 52
                    width: parent.width - 24
                    elide: Text.ElideRight
                    font.bold: true
                    text: card.name
                }
                Text {
                    x: 12
                    y: 74
                    color: "#666666"
                    text: card.date
                }
                Button {
                    objectName: "plainCardRestore"
                    x: 12
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 12
                    text: "Restore"
                    onClicked: root.requests.request("restore", card.cardId)
                }
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "plainConfirm"
        property string cardId
        anchors.centerIn: parent
        modal: true
        title: "Delete this workspace?"
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "plainConfirmDelete"
                text: "Delete"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: root.requests.request("delete", cardId)
    }

    Rectangle {
        id: settings
        objectName: "plainSettings"
        visible: false
        anchors.fill: parent
        color: "white"
        Column {
            x: 24
            y: 24
            spacing: 10
            Label { text: "Settings"; font.pixelSize: 20 }
            Switch { text: "Open at login" }
            Switch { text: "Show in the tray" }
            CheckBox { text: "Take snapshots automatically" }
            ComboBox { model: ["Ask each time", "Always", "Never"] }
            TextField { text: "Ctrl+Alt+Space" }
            Button { objectName: "plainSettingsDone"; text: "Done"; onClicked: settings.visible = false }
            Button { objectName: "plainDeleteAll"; text: "Delete…"; onClicked: confirmAll.open() }
        }
    }

    Dialog {
        id: confirmAll
        objectName: "plainConfirmDeleteAll"
        anchors.centerIn: parent
        modal: true
        title: "Delete all saved workspaces?"
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "plainConfirmDeleteAllDelete"
                text: "Delete Everything"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: root.requests.request("deleteAll", null)
    }

    property string toast: ""
    Rectangle {
        objectName: "plainToast"
        visible: root.toast !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: toastText.implicitWidth + 32
        height: toastText.implicitHeight + 16
        radius: 8
        color: "#333333"
        Text {
            id: toastText
            objectName: "plainToastText"
            anchors.centerIn: parent
            color: "white"
            text: root.toast
        }
    }

    Shortcut { sequence: "Ctrl+S"; onActivated: root.requests.request("capture", null) }
    Shortcut { sequence: "Ctrl+I"; onActivated: root.requests.request("import", null) }
}
)";

// The kind of the review sheet and the detail sheet: a window with a list of checked rows, a name
// field and a button.
constexpr const char* reviewQml = R"(
import QtQuick
import QtQuick.Controls.Basic

Window {
    id: root
    objectName: "plainReview"
    required property QtObject requests
    property var rows: []
    property string name
    flags: Qt.Dialog
    width: 560
    height: 560
    title: "Review"
    color: "white"
    ListView {
        objectName: "plainReviewList"
        x: 16
        y: 16
        width: parent.width - 32
        height: parent.height - 96
        clip: true
        model: root.rows
        delegate: CheckBox {
            required property string modelData
            text: modelData
            checked: true
        }
    }
    TextField {
        id: name
        objectName: "plainReviewName"
        text: root.name
        x: 16
        y: parent.height - 64
        width: 300
    }
    Button {
        objectName: "plainReviewSave"
        x: parent.width - width - 16
        y: parent.height - 64
        text: "Save Workspace"
        onClicked: root.requests.request("save", name.text)
    }
}
)";

// The tray window's kind: frameless, on top, a shelf listing the workspaces in rows of 50 (six
// and a bit shown, as the tray window's).
constexpr const char* trayQml = R"(
import QtQuick

Window {
    id: root
    objectName: "plainTray"
    required property QtObject requests
    required property QtObject cards
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: 340
    height: 440
    color: "white"
    ListView {
        id: shelf
        x: 6
        y: 6
        width: root.width - 12
        height: Math.min(312, count * 50 + 12)
        clip: true
        reuseItems: true
        model: root.cards
        delegate: Rectangle {
            required property string name
            required property string date
            required property int index
            objectName: "plainShelfRow" + index
            width: shelf.width
            height: 50
            radius: 6
            color: "#eef0f6"
            Text {
                x: 10
                y: 8
                font.bold: true
                text: parent.name
            }
            Text {
                x: 10
                y: 28
                color: "#666666"
                text: parent.date
            }
        }
    }
}
)";

// The restore panel's kind: frameless, on top, not taking the focus, a list of rows.
constexpr const char* panelQml = R"(
import QtQuick

Window {
    id: root
    objectName: "plainPanel"
    required property QtObject requests
    property var rows: []
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    width: 380
    height: 320
    color: "white"
    ListView {
        x: 12
        y: 12
        width: parent.width - 24
        height: parent.height - 24
        model: root.rows
        delegate: Text {
            required property string modelData
            required property int index
            objectName: "plainPanelRow" + index
            height: 30
            text: modelData
        }
    }
}
)";

} // namespace

QQuickWindow* makePlainWindow(QQmlEngine& engine, const QString& kind, PlainRequests& requests, PlainCards* cards)
{
    // Any kind other than main, review or tray gets the panel source.
    const char* source = kind == QLatin1String("main") ? mainQml
        : kind == QLatin1String("review")              ? reviewQml
        : kind == QLatin1String("tray")                ? trayQml
                                                       : panelQml;
    QQmlComponent component(&engine);
    // The URL names the component, so its errors read as coming from plain/<kind>.qml.
    component.setData(source, QUrl(QStringLiteral("plain/%1.qml").arg(kind)));
    QVariantMap properties { { QStringLiteral("requests"), QVariant::fromValue<QObject*>(&requests) } };
    // `cards` is set only when a model is given. The main and tray sources declare it required;
    // review and panel do not declare it.
    if (cards)
        properties.insert(QStringLiteral("cards"), QVariant::fromValue<QObject*>(cards));
    QObject* made = component.createWithInitialProperties(properties);
    // When the QML cannot be built, its errors go to stderr and the caller gets nullptr.
    if (!made) {
        std::cerr << component.errorString().toStdString() << '\n';
        return nullptr;
    }
    // C++ ownership keeps the engine's garbage collector from deleting the window, so the caller
    // owns it. All four roots are Window, so the cast succeeds for each kind.
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    return qobject_cast<QQuickWindow*>(made);
}

QQuickItem* makePlainLibraryItem(QQmlEngine& engine, PlainRequests& requests, PlainCards& cards)
{
    QByteArray source(mainQml);
    // Swapping the root's opening lines turns the main window's content into a Rectangle that can
    // be placed in another scene. The text must match mainQml's opening lines exactly, or the root
    // stays a Window and the item cast returns null.
    source.replace("\nWindow {\n    id: root", "\nRectangle {\n    id: root");
    QQmlComponent component(&engine);
    component.setData(source, QUrl(QStringLiteral("plain/library.qml")));
    QObject* made = component.createWithInitialProperties(
        { { QStringLiteral("requests"), QVariant::fromValue<QObject*>(&requests) },
            { QStringLiteral("cards"), QVariant::fromValue<QObject*>(&cards) } });
    if (!made) {
        std::cerr << component.errorString().toStdString() << '\n';
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    return qobject_cast<QQuickItem*>(made);
}

namespace {

bool syncFolderOf(const std::filesystem::path& file)
{
    // The folder holds the entry that a rename or unlink changed, and flushing it puts that change
    // itself on disk, not just the file's data. A failure to open or flush the folder gives false.
    const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return synced;
}

} // namespace

bool writeDurably(const std::filesystem::path& file, std::string_view bytes)
{
    std::filesystem::path temporary = file;
    // The temporary sits in the same folder as the target, so the rename below stays within one
    // file system and replaces the target in one step. A leftover .tmp is truncated.
    temporary += ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool written = true;
    // write may take fewer bytes than asked: 10 bytes accepted as 6 and then 4 need two turns.
    // EINTR retries, while any other error or a zero count ends the loop as a failure. Empty bytes
    // skip the loop and give an empty file.
    while (!bytes.empty() && written) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        if (written)
            bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    // The data is flushed before the rename, so the new contents are on disk before the name
    // points at them.
    written = written && ::fsync(fd) == 0;
    // close comes first in the expression so that it runs even after a failed write or flush. A
    // failed close also counts as a failure.
    written = ::close(fd) == 0 && written;
    // On any failure the temporary is removed and the target keeps its old contents.
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The folder is flushed after the rename. If that flush fails, the new contents are already in
    // place but false is returned.
    return syncFolderOf(file);
}

bool removeDurably(const std::filesystem::path& file)
{
    // A missing file makes unlink fail and gives false; the folder is flushed only after a
    // successful unlink.
    return ::unlink(file.c_str()) == 0 && syncFolderOf(file);
}

bool removeFolderDurably(const std::filesystem::path& folder)
{
    std::error_code error;
    std::vector<std::filesystem::path> entries;
    // Entries are gathered first and removed afterwards, so the folder is not changed while it is
    // being read. An error while reading returns false before anything is removed.
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        entries.push_back(it->path());
    if (error)
        return false;
    for (const auto& entry : entries) {
        // unlink removes files only, so a folder holding a subfolder fails here, with the entries
        // before it already gone.
        if (::unlink(entry.c_str()) != 0)
            return false;
    }
    // rmdir needs the folder to be empty. syncFolderOf then flushes the folder's parent, whose
    // entry for it was removed.
    return ::rmdir(folder.c_str()) == 0 && syncFolderOf(folder);
}

} // namespace kavelo::bench
