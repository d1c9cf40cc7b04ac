#pragma once

#include "app/RestoreRun.h"
#include "app/ViewHooks.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavelo::testing {

// The views' side of the model, recorded. The location questions are answered from queues (empty:
// the person cancels); whether a main window is open is a switch.
class RecordingViewHooks final : public app::ViewHooks {
public:
    bool openMainWindow() override
    {
        ++mainWindowRequests;
        const bool found = mainWindowOpen;
        mainWindowOpen = true;
        return found;
    }
    void showRestorePanel(app::RestoreRun& run, std::function<void()> shown) override
    {
        restorePanels.push_back(&run);
        openPanels.push_back("restore");
        if (holdRestorePanels)
            heldPanels.push_back(std::move(shown));
        else
            shown();
    }
    void closeRestorePanel() override
    {
        closedPanels.emplace_back("restore");
        std::erase(openPanels, std::string("restore"));
    }
    void toggleSwitcher() override
    {
        ++switcherToggles;
        if (std::erase(openPanels, std::string("switcher")) == 0)
            openPanels.push_back("switcher");
    }
    void applyAppearance(app::Appearance appearance) override { appearances.push_back(appearance); }
    void setActivationPolicy(app::ActivationPolicy policy) override { policies.push_back(policy); }
    std::optional<std::filesystem::path> chooseSaveLocation(const std::string& proposedName) override
    {
        proposedNames.push_back(proposedName);
        if (whenAskedWhereToSave)
            whenAskedWhereToSave();
        if (saveAnswerInFolder && saveAnswers.empty())
            return *saveAnswerInFolder / proposedName; // as the dialog joins its folder and name
        return next(saveAnswers);
    }
    std::optional<std::filesystem::path> chooseOpenLocation() override
    {
        ++openQuestions;
        return next(openAnswers);
    }

    bool panelOpen(const std::string& identifier) const
    {
        return std::find(openPanels.begin(), openPanels.end(), identifier) != openPanels.end();
    }

    bool mainWindowOpen = false;
    int mainWindowRequests = 0;
    int switcherToggles = 0;
    int openQuestions = 0;
    std::vector<app::RestoreRun*> restorePanels;
    // Set: a restore panel shown is not drawn until the test calls its callback in `heldPanels`.
    bool holdRestorePanels = false;
    std::vector<std::function<void()>> heldPanels;
    std::vector<std::string> openPanels;
    std::vector<std::string> closedPanels;
    std::vector<app::Appearance> appearances;
    std::vector<app::ActivationPolicy> policies;
    std::vector<std::string> proposedNames;
    // Called as the save question is put, while the dialog would be open.
    std::function<void()> whenAskedWhereToSave;
    std::deque<std::optional<std::filesystem::path>> saveAnswers;
    // When set, a save question without a queued answer accepts the proposal in this folder.
    std::optional<std::filesystem::path> saveAnswerInFolder;
    std::deque<std::optional<std::filesystem::path>> openAnswers;

private:
    static std::optional<std::filesystem::path> next(std::deque<std::optional<std::filesystem::path>>& answers)
    {
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace kavelo::testing
