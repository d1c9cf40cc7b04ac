#include "ui/switcher/SwitcherState.h"

#include "engine/model/Workspace.h"
#include "ui/switcher/logic/SwitcherRules.h"

namespace kavelo::ui {

SwitcherState::SwitcherState(QObject* parent)
    : QObject(parent)
{
    connect(&m_results, &SwitcherResults::countChanged, this, &SwitcherState::resultsMoved);
}

void SwitcherState::setModel(app::AppModel* model)
{
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model)
        connect(m_model, &app::AppModel::nowChanged, this, &SwitcherState::saveSubtitleChanged);
    m_results.setSource(m_model ? m_model->workspaces() : nullptr);
    emit modelChanged();
    emit saveSubtitleChanged();
}

void SwitcherState::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
    m_results.setQuery(query);
    setIndex(0);
}

void SwitcherState::setIndex(int index)
{
    index = SwitcherRules::clamp(index, count());
    if (m_index == index) {
        noteSelected();
        return;
    }
    m_index = index;
    noteSelected();
    emit indexChanged();
}

void SwitcherState::noteSelected()
{
    const auto workspace = m_results.at(m_index);
    m_selected = workspace.valid() ? std::optional<Uuid>(workspace.get().id()) : std::nullopt;
    // The save row after workspaces (with none listed, it is also where the first comes).
    m_saveRowSelected = !workspace.valid() && count() > 0;
}

void SwitcherState::setShown(bool shown)
{
    if (shown == m_results.shown())
        return;
    m_results.setShown(shown);
    emit shownChanged();
}

void SwitcherState::resultsMoved()
{
    // What follows the results (the count, "no match", the list's height) is told when it
    // differs: a changed or moved row of the library leaves it as it was.
    if (count() != m_shownCount || noMatch() != m_shownNoMatch) {
        m_shownCount = count();
        m_shownNoMatch = noMatch();
        emit resultsChanged();
    }
    // On screen, the selection stays on its workspace, or on the save row, wherever the change put
    // it; a workspace that left the results leaves the selection at its place. Never below the
    // last row. (Hidden, the selection goes back to the first row before the next showing.)
    int index = m_index;
    if (shown() && m_saveRowSelected)
        index = count();
    else if (shown() && m_selected)
        index = rowOfSelected().value_or(m_index);
    setIndex(index);
}

std::optional<int> SwitcherState::rowOfSelected() const
{
    // Looked for outwards from where it was: a change moves it by a few rows at most.
    const int rows = count();
    for (int distance = 0; distance <= rows; ++distance) {
        for (const int row : { m_index - distance, m_index + distance }) {
            if (row < 0 || row >= rows)
                continue;
            if (const auto workspace = m_results.at(row); workspace.valid() && workspace.get().id() == *m_selected)
                return row;
        }
    }
    return std::nullopt;
}

double SwitcherState::listHeight() const
{
    return SwitcherRules::listHeight(count(), noMatch());
}

QString SwitcherState::saveSubtitle() const
{
    return SwitcherRules::saveSubtitle(m_model ? m_model->now() : app::SnapshotRef());
}

void SwitcherState::moveDown()
{
    setIndex(SwitcherRules::down(m_index, count()));
}

void SwitcherState::moveUp()
{
    setIndex(SwitcherRules::up(m_index, count()));
}

double SwitcherState::scrollFor(double viewport) const
{
    return SwitcherRules::centredScroll(m_index, count(), noMatch(), viewport);
}

void SwitcherState::pick()
{
    // Everything the action needs is taken before the panel is asked to close.
    const auto decision = SwitcherRules::pick(m_index, count());
    if (decision.kind == SwitcherRules::Pick::Kind::nothing)
        return;
    const QPointer<app::AppModel> model = m_model;
    const app::WorkspaceRef workspace
        = decision.kind == SwitcherRules::Pick::Kind::restore ? m_results.at(decision.result) : app::WorkspaceRef();
    emit closeRequested();
    // From here on only the copies above are used.
    if (!model)
        return;
    if (workspace.valid())
        model->restore(workspace);
    else
        model->beginCapture();
}

void SwitcherState::pickRow(int row)
{
    setIndex(row);
    pick();
}

void SwitcherState::saveCurrent()
{
    const QPointer<app::AppModel> model = m_model;
    emit closeRequested();
    if (model)
        model->beginCapture();
}

} // namespace kavelo::ui
