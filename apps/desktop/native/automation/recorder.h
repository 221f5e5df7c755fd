#pragma once
// The automation of the automation build: keeps every dialog the page opens
// until a test answers it, keeps the last context menu unshown, and answers
// the shell operations "automation.menus" (with whether the page shown has
// set its application menu yet), "automation.pickMenu",
// "automation.dialogs", "automation.answerDialog", "automation.screenshot"
// (the whole window as the screen shows it, the program's tooltips and
// menus over it included, to a PNG file; with where those stand) and
// "automation.emit".

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "apps/desktop/native/shell/automation.h"

namespace quorvane::automation {

class Recorder : public shell::Automation {
  public:
    ~Recorder() override;

    void message_dialog(const shell::MessageDialog& dialog, std::function<void(std::string)> done) override;
    void file_dialog(shell::FileDialogKind kind, const shell::FileDialog& dialog,
                     std::function<void(std::optional<std::string>)> done) override;
    void context_menu(GtkMenu* menu) override;
    bool operation(shell::MainWindow& window, shell::App& app, const shell::CommandCall& call,
                   shell::Reply& reply) override;

  private:
    // One operation of the table: what it does with the call's argument
    // object (known to be an object) and how it answers.
    using Run = void (Recorder::*)(shell::MainWindow&, shell::App&, const nlohmann::json&, shell::Reply&);
    struct Operation {
        std::string_view name;
        Run run;
    };
    static const std::array<Operation, 6> kOperations;

    void menus(shell::MainWindow& window, shell::App& app, const nlohmann::json& args, shell::Reply& reply);
    void pick_menu(shell::MainWindow& window, shell::App& app, const nlohmann::json& args, shell::Reply& reply);
    void dialogs(shell::MainWindow& window, shell::App& app, const nlohmann::json& args, shell::Reply& reply);
    void answer_dialog(shell::MainWindow& window, shell::App& app, const nlohmann::json& args, shell::Reply& reply);
    void screenshot(shell::MainWindow& window, shell::App& app, const nlohmann::json& args, shell::Reply& reply);
    void emit(shell::MainWindow& window, shell::App& app, const nlohmann::json& args, shell::Reply& reply);

    struct Pending {
        nlohmann::json shown;
        // Takes the test's answer (a text or null); a text saying why it does
        // not fit, or empty when it was taken.
        std::function<std::string(const nlohmann::json&)> answer;
    };

    std::deque<Pending> dialogs_;
    std::uint64_t context_menus_shown_ = 0;
};

}  // namespace quorvane::automation
