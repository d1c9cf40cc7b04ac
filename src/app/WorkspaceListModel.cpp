#include "app/WorkspaceListModel.h"

#include "engine/model/Workspace.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kavelo::app {

namespace {

// A hash of a plain ASCII name's lowered letters (FNV-1a), which two names equal without regard
// to case share; nameOfAnyCase for a name with any other character (it may equal a name of plain
// ASCII: the Kelvin sign is a "k"), which no plain ASCII name hashes to.
constexpr std::uint32_t nameOfAnyCase = 0;

// An identifier as two words, compared without a call.
using IdWords = std::pair<std::uint64_t, std::uint64_t>;
IdWords words(const Uuid& id)
{
    IdWords out;
    std::memcpy(&out.first, id.bytes().data(), sizeof out.first);
    std::memcpy(&out.second, id.bytes().data() + sizeof out.first, sizeof out.second);
    return out;
}

std::uint32_t nameHash(std::string_view name)
{
    std::uint32_t hash = 2166136261U;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            return nameOfAnyCase;
        hash = (hash ^ (byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte)) * 16777619U;
    }
    return hash == nameOfAnyCase ? 1 : hash;
}

} // namespace

WorkspaceListModel::WorkspaceListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int WorkspaceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant WorkspaceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    return roleData((*m_items)[static_cast<std::size_t>(index.row())], role);
}

QVariant WorkspaceListModel::roleData(const WorkspaceRef& workspace, int role)
{
    switch (role) {
    case WorkspaceRole:
        return QVariant::fromValue(workspace);
    case IdRole:
        return workspace.id();
    case Qt::DisplayRole:
    case NameRole:
        return workspace.name();
    case IconRole:
        return workspace.icon();
    case ColorRole:
        return workspace.color();
    case SnapshotRole:
        return QVariant::fromValue(workspace.snapshot());
    default:
        return {};
    }
}

QHash<int, QByteArray> WorkspaceListModel::roleNames() const
{
    return workspaceRoleNames();
}

QHash<int, QByteArray> WorkspaceListModel::workspaceRoleNames()
{
    return { { WorkspaceRole, "workspace" }, { IdRole, "workspaceId" }, { NameRole, "name" }, { IconRole, "icon" },
        { ColorRole, "color" }, { SnapshotRole, "snapshot" } };
}

WorkspaceRef WorkspaceListModel::at(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return (*m_items)[static_cast<std::size_t>(row)];
}

std::vector<WorkspaceRef>& WorkspaceListModel::rows()
{
    // Only this thread hands the rows out, and a holder lets go of them on this thread (a scan
    // hands them back with its result), so a count of one is the list's alone.
    if (m_items.use_count() > 1)
        m_items = std::make_shared<std::vector<WorkspaceRef>>(*m_items);
    return *m_items;
}

WorkspaceListModel::Key WorkspaceListModel::keyOf(const WorkspaceRef& item)
{
    if (!item.valid())
        return {};
    return { item.get().id(), item.get().updatedAt, nameHash(item.get().name), true };
}

void WorkspaceListModel::countName(const Key& key, int by)
{
    if (!key.valid)
        return;
    const auto found = m_names.try_emplace(key.name, 0).first;
    found->second += by;
    if (found->second == 0)
        m_names.erase(found);
}

void WorkspaceListModel::setKey(std::size_t row, Key key)
{
    countName(m_keys[row], -1);
    countName(key, 1);
    m_keys[row] = key;
}

void WorkspaceListModel::insertAt(std::size_t row, const WorkspaceRef& item)
{
    const auto at = static_cast<std::ptrdiff_t>(row);
    auto& items = rows();
    items.insert(items.begin() + at, item);
    m_keys.insert(m_keys.begin() + at, keyOf(item));
    countName(m_keys[row], 1);
}

void WorkspaceListModel::eraseAt(std::size_t row)
{
    const auto at = static_cast<std::ptrdiff_t>(row);
    auto& items = rows();
    items.erase(items.begin() + at);
    countName(m_keys[row], -1);
    m_keys.erase(m_keys.begin() + at);
}

void WorkspaceListModel::reset(std::vector<WorkspaceRef> items)
{
    const bool countChanges = items.size() != m_items->size();
    beginResetModel();
    m_items = std::make_shared<std::vector<WorkspaceRef>>(std::move(items));
    m_keys.clear();
    m_keys.reserve(m_items->size());
    m_names.clear();
    m_names.reserve(m_items->size());
    for (const auto& item : *m_items) {
        m_keys.push_back(keyOf(item));
        countName(m_keys.back(), 1);
    }
    m_sorted = std::all_of(m_keys.begin(), m_keys.end(), [](const Key& key) { return key.valid; })
        && std::is_sorted(
            m_keys.begin(), m_keys.end(), [](const Key& a, const Key& b) { return b.updatedAt < a.updatedAt; });
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int WorkspaceListModel::rowOf(const Uuid& id) const
{
    // The row found last first: the same workspace is often looked for several times in a row.
    if (m_lastFound < m_keys.size() && m_keys[m_lastFound].valid && m_keys[m_lastFound].id == id)
        return static_cast<int>(m_lastFound);
    const IdWords wanted = words(id);
    for (std::size_t row = 0; row < m_keys.size(); ++row) {
        if (words(m_keys[row].id) == wanted && m_keys[row].valid) {
            m_lastFound = row;
            return static_cast<int>(row);
        }
    }
    return -1;
}

bool WorkspaceListModel::anyPossiblyNamed(
    std::string_view name, const std::function<bool(const WorkspaceRef&)>& matches) const
{
    const std::uint32_t wanted = nameHash(name);
    if (wanted != nameOfAnyCase && !m_names.contains(wanted) && !m_names.contains(nameOfAnyCase))
        return false;
    for (std::size_t row = 0; row < m_keys.size(); ++row) {
        const Key& key = m_keys[row];
        if (!key.valid || (wanted != nameOfAnyCase && key.name != wanted && key.name != nameOfAnyCase))
            continue;
        if (matches((*m_items)[row]))
            return true;
    }
    return false;
}

void WorkspaceListModel::put(const WorkspaceRef& item)
{
    if (!item.valid())
        return;
    const int old = rowOf(item.get().id());
    // The row it takes among the others: after every workspace saved at the same time or later.
    const auto updated = item.get().updatedAt;
    int row = 0;
    if (m_sorted) {
        // Those saved at the same time or later are the list's first rows; its order stays.
        const auto later = std::partition_point(
            m_keys.begin(), m_keys.end(), [&](const Key& key) { return !(key.updatedAt < updated); });
        row = static_cast<int>(later - m_keys.begin());
        if (old >= 0 && old < row)
            --row; // counted without the old row
    } else {
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            if (static_cast<int>(i) != old && m_keys[i].valid && !(m_keys[i].updatedAt < updated))
                row = static_cast<int>(i) + 1;
        }
        if (old >= 0 && row > old)
            --row; // counted without the old row
    }
    if (old == row) {
        rows()[static_cast<std::size_t>(row)] = item;
        setKey(static_cast<std::size_t>(row), keyOf(item));
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
        return;
    }
    if (old >= 0) {
        // The row changed where it is, then moved to its place: the views keep what shows it, and
        // never see the list without it.
        rows()[static_cast<std::size_t>(old)] = item;
        setKey(static_cast<std::size_t>(old), keyOf(item));
        const QModelIndex changed = index(old);
        emit dataChanged(changed, changed);
        beginMoveRows({}, old, old, {}, row > old ? row + 1 : row);
        const auto move = [&](auto& all) {
            const auto at = [&](int i) { return all.begin() + static_cast<std::ptrdiff_t>(i); };
            auto moving = std::move(*at(old));
            if (row > old)
                std::move(at(old + 1), at(row + 1), at(old));
            else
                std::move_backward(at(row), at(old), at(old + 1));
            *at(row) = std::move(moving);
        };
        move(rows());
        move(m_keys);
        endMoveRows();
        return;
    }
    beginInsertRows({}, row, row);
    insertAt(static_cast<std::size_t>(row), item);
    endInsertRows();
    emit countChanged();
}

bool WorkspaceListModel::remove(const Uuid& id)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    beginRemoveRows({}, row, row);
    eraseAt(static_cast<std::size_t>(row));
    endRemoveRows();
    emit countChanged();
    return true;
}

} // namespace kavelo::app
