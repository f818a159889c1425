// CDemoScene: drives the demo the way a user would, from a thread of its
// own, to put it into a scene (the main window, the open menu, a message box),
// write a screenshot of it and close the demo again. The demo program and its
// tests both use it.
#pragma once

#include "platform/gui/WinDefs.h"

#include <atomic>
#include <string>
#include <thread>

class CDemoApp;

// Gallery: the control gallery open over the demo; GalleryDropDown: with its
// type list dropped; GalleryMenu: with its menu open; GalleryLive: the gallery
// left to the user (or to a script driving the desktop window), its layout
// and, when it ends, its fields written to the report file.
// ListsIcon ... ListsReport: the gallery's page of the list and tree views,
// the list in each of its four view styles.
enum class DemoScene {
    Main,
    Menu,
    MessageBox,
    Gallery,
    GalleryDropDown,
    GalleryMenu,
    GalleryLive,
    ListsIcon,
    ListsSmallIcon,
    ListsList,
    ListsReport,
};

class CDemoScene {
public:
    // screenshot empty: only shows the scene and closes the demo. report:
    // where GalleryLive writes what it saw.
    CDemoScene(const CDemoApp& app, DemoScene scene, std::string screenshot, std::string report = {});
    ~CDemoScene();
    CDemoScene(const CDemoScene&) = delete;
    CDemoScene& operator=(const CDemoScene&) = delete;

    // Starts driving; the calling thread must then run the demo's message loop.
    void Start();
    void Join();
    bool Succeeded() const { return m_succeeded.load(); }
    const std::string& Error() const { return m_error; }

private:
    void Run();
    bool Fail(const std::string& error);
    bool OpenGallery();
    bool OpenListPage();
    bool RunLiveGallery();

    const CDemoApp& m_app;
    DemoScene m_scene;
    std::string m_screenshot;
    std::string m_report;
    DWORD m_uiThread = 0;
    std::thread m_thread;
    std::atomic<bool> m_succeeded { false };
    std::string m_error;
};

bool ParseDemoScene(const std::string& name, DemoScene& scene);
