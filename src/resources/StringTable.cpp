// The string table's entries and the look-up by id.
#include "resources/StringTable.h"

#include <algorithm>

namespace {

// Sorted by id (checked by the look-up's binary search in the tests).
constexpr CStringTableEntry kEntries[] = {
    { 1, L"Kelbra" },

    // Names of the root folder's items.
    { 10001, L"我的设备" },
    { 10002, L"我的网络" },

    // Column titles of the item properties.
    { 20001, L"路径" },
    { 20002, L"名称" },
    { 20003, L"文件夹" },
    { 20004, L"大小" },
    { 20005, L"压缩包大小" },
    { 20006, L"品质" },
    { 20007, L"创建于" },
    { 20008, L"访问于" },
    { 20009, L"修改于" },
    { 20010, L"固实压缩" },
    { 20011, L"注释" },
    { 20012, L"加密" },
    { 20013, L"分割前" },
    { 20014, L"分割后" },
    { 20015, L"字典大小" },
    { 20016, L"CRC 校验" },
    { 20017, L"类型" },
    { 20018, L"Anti" },
    { 20019, L"方法" },
    { 20020, L"主机 OS" },
    { 20021, L"文件系统" },
    { 20022, L"用户" },
    { 20023, L"组" },
    { 20024, L"区块" },
    { 20025, L"注释" },
    { 20026, L"位置" },
    { 20027, L"路径前缀" },
    { 20028, L"合计大小" },
    { 20029, L"可用空间" },
    { 20030, L"分配单元大小" },
    { 20031, L"标签" },
    { 20032, L"本地名称" },
    { 20033, L"提供者" },

    // Copy and move between folders.
    { 20038, L"不支持的操作。" },
    { 20039, L"正在移动..." },
    { 20040, L"正在复制..." },
};

}

std::span<const CStringTableEntry> StringTableEntries()
{
    return kEntries;
}

CWideString LoadResString(UINT id)
{
    auto const* found = std::lower_bound(std::begin(kEntries), std::end(kEntries), id,
        [](CStringTableEntry const& entry, UINT value) { return entry.m_id < value; });
    if (found == std::end(kEntries) || found->m_id != id)
        return CWideString();
    return CWideString(found->m_text);
}
