// CLogSettingsDialog: dialog 147, "日志设定". Each check box shows one log
// setting (显示 Log.bShow, 调试 Log.Debug, 记录到文件 Log.DebugLog, 时间戳
// Log.bShowTimeStamp) and changes it in memory the moment it is tapped; the
// settings are stored at exit.
#pragma once

#include "shell/Dialog.h"

class CLogSettingsDialog : public CDialog {
public:
    bool OnInitDialog() override;
    bool OnButton(WORD id, HWND control) override;
};
