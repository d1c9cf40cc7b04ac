#pragma once

// The yardsticks of the waits in the windows (bench/ShellBench.cpp): plain Qt Quick windows of the
// same kinds as the program's (a window with a tool bar, a sort menu, a grid of cards and a
// confirmation; a sheet with a list of rows, a name field and a button; a frameless window with a
// shelf of rows; a panel with a list), in Qt Quick Controls' Basic style, which do no more than a
// wait must: re-sort a list model and let the grid draw it, remove or add one row, show a window
// made ahead with its rows. What the program's work is beside the frame (a capture, a durable
// write, a file read) the benchmark does itself in the handler of the request, so that both stand
// on the same event, the same engine, the same render loop and the same window system.

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace kavelo::bench {

// The cards of the plain grid: an identifier, a name, a date as shown, and the two times a grid's
// orders sort by.
class PlainCards : public QAbstractListModel {
    Q_OBJECT
public:
    struct Card {
        QString id;
        QString name;
        QString date;
        std::int64_t used = 0; // the last restore, or the last save for one never restored
        std::int64_t saved = 0;
    };
    enum Role { IdRole = Qt::UserRole + 1, NameRole, DateRole };

    explicit PlainCards(std::vector<Card> cards, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_rows.size()); }
    const Card& at(int row) const { return m_cards[m_rows[static_cast<std::size_t>(row)]]; }
    int order() const { return m_order; }
    // 0: the last used first, 1: by name, 2: the last saved first; the list reset. Each order's
    // rows are sorted when it is first used and kept until a row comes or goes.
    void sort(int order);
    // Only the cards whose name holds `query`, blind to case; the list reset.
    void setQuery(const QString& query);
    // False when no card has the identifier.
    bool remove(const QString& id);
    void insertFirst(Card card);
    // No card left; the list reset.
    void clear();

private:
    void filter();

    std::vector<Card> m_cards; // as given and added; m_all says which, in which order
    std::vector<std::size_t> m_all;
    std::vector<std::size_t> m_rows; // those of m_all that match the query
    std::map<int, std::vector<std::size_t>> m_sorted;
    int m_order = 0;
    QString m_query;
};

// What the plain views ask for ("sort", "delete", "capture", "save", "import", "restore", with
// the argument the view gives), answered by the handler the benchmark set for it.
class PlainRequests : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QVariant&)>;
    void on(const QString& what, Handler handler) { m_handlers[what] = std::move(handler); }
    Q_INVOKABLE void request(const QString& what, const QVariant& argument);

private:
    std::map<QString, Handler> m_handlers;
};

// The plain windows, made hidden on `engine` (the program's, so that both share the type caches
// and the style's files once read): "main" (a window of `width` × `height` with the tool bar's
// "Sort" and "Settings" buttons, the sort menu, a grid of `cards` placed at `grid` with cells of
// `cell`, a delete confirmation, a settings page made ahead with a "Delete…" button and its
// confirmation, a toast showing its `toast` text, Ctrl+S and Ctrl+I), "review",
// "tray" (a shelf over `cards`) and "panel". Null when the QML did not load (its errors on the
// error stream).
QQuickWindow* makePlainWindow(
    QQmlEngine& engine, const QString& kind, PlainRequests& requests, PlainCards* cards = nullptr);

// The main window's kind as an item, to be put in a window of the benchmark's own (the keys'
// focus then moves between it and another item of that window without the window manager).
QQuickItem* makePlainLibraryItem(QQmlEngine& engine, PlainRequests& requests, PlainCards& cards);

// The file `file` written with `bytes` as a durable write does it: a temporary file beside it
// written and flushed to the disk, renamed over it, and the folder flushed. False on failure.
bool writeDurably(const std::filesystem::path& file, std::string_view bytes);
// The file `file` removed and its folder flushed. False on failure.
bool removeDurably(const std::filesystem::path& file);
// Every file in `folder` removed, then the folder, and the folder holding it flushed. False on
// failure.
bool removeFolderDurably(const std::filesystem::path& folder);

} // namespace kavelo::bench
