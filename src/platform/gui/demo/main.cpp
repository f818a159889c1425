// kelbra-gui-demo: shows the window system at work. Interactive in a desktop
// window by default; with --screenshot it puts itself into a scene, writes
// the screen to a PNG file and ends.
#include "platform/gui/Screen.h"
#include "platform/gui/demo/DemoApp.h"
#include "platform/gui/demo/DemoScene.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

void PrintUsage()
{
    std::fprintf(stderr,
                 "usage: kelbra-gui-demo [--backend sdl|headless] [--screen WxH@DPI]\n"
                 "                       [--scene main|menu|messagebox|gallery|gallery-dropdown|gallery-menu|\n"
                 "                                lists-icon|lists-smallicon|lists-list|lists-report]\n"
                 "                       [--screenshot FILE] [--gallery-report FILE]\n%s"
                 "  --scene NAME            open the menu, the message box, the control gallery or its page of\n"
                 "                          list and tree views (the list in one of its four views) before the\n"
                 "                          screenshot\n"
                 "  --screenshot FILE       write the screen to a PNG file and end\n"
                 "  --gallery-report FILE   open the control gallery for the user (or a script), write where\n"
                 "                          its controls lie to FILE.layout and, when it ends, its fields to FILE\n",
                 DisplayOptionsHelp().c_str());
}

}

int main(int argc, char** argv)
{
    // Drops the program name; ParseDisplayOptions takes the display options, and whatever it hands
    // back in rest must be recognised by the loop below.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    CDisplayOptions options;
    std::vector<std::string> rest;
    std::string error;
    if (!ParseDisplayOptions(arguments, options, rest, error)) {
        std::fprintf(stderr, "kelbra-gui-demo: %s\n", error.c_str());
        PrintUsage();
        // Status 2 marks a usage or display error; status 1 marks a failure after the display is
        // open.
        return 2;
    }
    DemoScene scene = DemoScene::Main;
    std::string screenshot;
    std::string report;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // A scene name ParseDemoScene does not know, or --scene as the last argument, falls
        // through to the unknown-argument branch and ends with status 2.
        if (rest[i] == "--scene" && i + 1 < rest.size() && ParseDemoScene(rest[i + 1], scene)) {
            ++i;
        } else if (rest[i] == "--screenshot" && i + 1 < rest.size()) {
            screenshot = rest[++i];
        } else if (rest[i] == "--gallery-report" && i + 1 < rest.size()) {
            report = rest[++i];
            // The report needs the live gallery, so this overrides any earlier --scene, while a
            // --scene given after it wins instead.
            scene = DemoScene::GalleryLive;
        } else if (rest[i] == "--help" || rest[i] == "-h") {
            PrintUsage();
            return 0;
        } else {
            std::fprintf(stderr, "kelbra-gui-demo: unknown argument '%s'\n", rest[i].c_str());
            PrintUsage();
            return 2;
        }
    }
    if (!OpenDisplay(options, error)) {
        std::fprintf(stderr, "kelbra-gui-demo: %s\n", error.c_str());
        return 2;
    }
    int code = 0;
    {
        // app lives only in this block, so it is destroyed before CloseDisplay below; the early
        // return has to close the display itself.
        CDemoApp app;
        if (!app.Create()) {
            std::fprintf(stderr, "kelbra-gui-demo: cannot create the main window\n");
            CloseDisplay();
            return 1;
        }
        // Headless without a screenshot has nothing to show: it runs the scene and ends.
        std::optional<CDemoScene> driver;
        // Only a screenshot, a report or the headless backend needs a driver; an interactive
        // desktop run leaves the scene to the user.
        if (!screenshot.empty() || !report.empty() || options.m_backend == DisplayBackendKind::Headless) {
            driver.emplace(app, scene, screenshot, report);
            driver->Start();
        }
        code = app.Run();
        if (driver) {
            // The driver is waited for once Run has returned, before its result is read; a driver
            // failure turns any exit code from Run into 1.
            driver->Join();
            if (!driver->Succeeded()) {
                std::fprintf(stderr, "kelbra-gui-demo: %s\n", driver->Error().c_str());
                code = 1;
            } else if (!screenshot.empty()) {
                std::printf("kelbra-gui-demo: wrote %s\n", screenshot.c_str());
            }
        }
    }
    CloseDisplay();
    return code;
}
