#include "ui/library/LibraryResultsModel.h"
#include "app/WorkspaceListModel.h"
#include "engine/model/Workspace.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace kavelo;
using namespace kavelo::ui;

namespace {

const std::vector<std::string> names = { "Work", "Work 2", "Work 10", "notes", "Café", "Design", "Writing", "work" };
const std::vector<std::string> applications = { "Safari", "Notes", "Figma", "TextEdit" };

// The grid's view of a results model: its rows as they stand after each signal it sent (a row's
// text read when the row came in or was said to change), to be compared with the model's rows.
class Mirror {
public:
    explicit Mirror(LibraryResultsModel& model)
        : m_model(model)
        , m_tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
        reread();
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { reread(); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
                m_rows.insert(m_rows.begin() + row, text(row));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                std::vector<std::string> moved(m_rows.begin() + first, m_rows.begin() + last + 1);
                m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
                const int at = to > last ? to - (last - first + 1) : to;
                m_rows.insert(m_rows.begin() + at, moved.begin(), moved.end());
            });
        QObject::connect(
            &model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& from, const QModelIndex& to) {
                for (int row = from.row(); row <= to.row(); ++row)
                    m_rows[std::size_t(row)] = text(row);
            });
    }

    const std::vector<std::string>& rows() const { return m_rows; }

private:
    std::string text(int row) const
    {
        const auto workspace = m_model.at(row);
        return workspace.id().toStdString() + " " + workspace.get().name;
    }
    void reread()
    {
        m_rows.clear();
        for (int row = 0; row < m_model.count(); ++row)
            m_rows.push_back(text(row));
    }

    LibraryResultsModel& m_model;
    QAbstractItemModelTester m_tester;
    std::vector<std::string> m_rows;
};

std::vector<std::string> rowsOf(const LibraryResultsModel& model)
{
    std::vector<std::string> out;
    for (int row = 0; row < model.count(); ++row)
        out.push_back(model.at(row).id().toStdString() + " " + model.at(row).get().name);
    return out;
}

} // namespace

// A results model that follows the source's changes one row at a time shows what a model made
// anew over the same list shows, in every order and with a search text, and says so to the grid
// row by row: renames, saves that move a row, new rows, removals, resets, and a model whose order
// and search text change between them (so that sorted indexes of orders not shown follow too).
TEST(LibraryResultsModel, FollowsEachChangeAsAModelMadeAnew)
{
    std::mt19937 random(20261215);
    const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    // Few names and times, so that ties (kept in the list's order) are common.
    const auto make = [&](std::optional<Uuid> id = std::nullopt) {
        WorkspaceSnapshot snapshot;
        for (int i = pick(3); i > 0; --i)
            snapshot.applications.emplace_back("com.example." + std::to_string(i),
                applications[std::size_t(pick(int(applications.size())))], std::nullopt,
                std::vector { WindowSnapshot() }, std::nullopt);
        Workspace workspace(id.value_or(Uuid::random()), names[std::size_t(pick(int(names.size())))], "folder", "teal",
            std::move(snapshot));
        workspace.updatedAt = Timestamp::fromUnixSeconds(1'800'000'000 + pick(5));
        if (pick(2) != 0)
            workspace.lastRestoredAt = Timestamp::fromUnixSeconds(1'800'000'000 + pick(8));
        return app::WorkspaceRef::of(std::move(workspace));
    };

    app::WorkspaceListModel source;
    std::vector<app::WorkspaceRef> start;
    for (int i = 0; i < 30; ++i)
        start.push_back(make());
    source.reset(start);

    const std::vector<QString> queries = { "", "work", "no", " saf " };
    std::vector<std::unique_ptr<LibraryResultsModel>> models;
    std::vector<std::unique_ptr<Mirror>> mirrors;
    const auto attach = [&](int order, const QString& query) {
        auto& model = *models.emplace_back(std::make_unique<LibraryResultsModel>());
        model.setOrder(order);
        model.setQuery(query);
        model.setSource(&source);
        mirrors.push_back(std::make_unique<Mirror>(model));
    };
    for (int order = 0; order < 3; ++order) {
        for (const auto& query : queries)
            attach(order, query);
    }
    attach(0, ""); // the one whose order and search text change
    auto& changing = *models.back();

    for (int step = 0; step < 400; ++step) {
        const int count = source.count();
        const int kind = pick(20);
        std::string done;
        if (kind < 6 && count > 0) {
            const auto renamed = source.at(pick(count)).edited([&](Workspace& w) {
                w.name = names[std::size_t(pick(int(names.size())))];
            });
            source.put(renamed);
            done = "rename";
        } else if (kind < 11 && count > 0) {
            // A save (its time, maybe its applications) or a restore: the row may move.
            source.put(make(source.at(pick(count)).get().id()));
            done = "save";
        } else if (kind < 15) {
            source.put(make());
            done = "new";
        } else if (kind < 19 && count > 0) {
            source.remove(source.at(pick(count)).get().id());
            done = "remove";
        } else {
            std::vector<app::WorkspaceRef> items = source.items();
            std::shuffle(items.begin(), items.end(), random);
            items.resize(items.size() * 3 / 4);
            items.push_back(make());
            source.reset(items);
            done = "reset";
        }
        if (step % 7 == 0) {
            changing.setOrder(pick(3));
            changing.setQuery(queries[std::size_t(pick(int(queries.size())))]);
        }
        for (std::size_t i = 0; i < models.size(); ++i) {
            LibraryResultsModel fresh;
            fresh.setOrder(models[i]->order());
            fresh.setQuery(models[i]->query());
            fresh.setSource(&source);
            const auto expected = rowsOf(fresh);
            ASSERT_EQ(rowsOf(*models[i]), expected) << "step " << step << " (" << done << "), model " << i;
            ASSERT_EQ(mirrors[i]->rows(), expected) << "step " << step << " (" << done << "), model " << i;
        }
    }
}
