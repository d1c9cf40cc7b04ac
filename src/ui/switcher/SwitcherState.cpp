#include "ui/switcher/SwitcherState.h"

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
    if (m_index == index)
        return;
    m_index = index;
    emit indexChanged();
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
    // A shorter list never leaves the selection below its last row.
    setIndex(m_index);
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
