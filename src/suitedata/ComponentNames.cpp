#include "suitedata/ComponentNames.h"
#include "util/Owners.h"

const wchar_t g_pluginDllFile[] = L"ieqxgpc.dll";
const wchar_t g_pluginInfFile[] = L"ieqxgpc.inf";
const wchar_t g_bootDllFile[] = L"qxbootie.dll";

// Column: file name, in the order of deletion.
const wchar_t* const g_pluginCompanionFiles[] = {
    L"qxbootie.inf",
    L"qxbootie.ini",
    L"zenqo.ini",
    L"ieqxgpcs.dll",
    L"npqxgpc.dll",
};
const int g_pluginCompanionFileCount = ArraySize(g_pluginCompanionFiles);

// Column: file name, in the order of deletion.
const wchar_t* const g_commonComponentFiles[] = {
    // Executables.
    L"qxmeeting.exe",
    L"qxcliun.exe",
    L"qxinst.exe",
    L"qxupdate.exe",
    L"qxlaunch.exe",
    // Libraries.
    L"qxmeetctl.dll",
    L"qxdocview.dll",
    L"qxnetwrk.dll",
    L"qxaudio.dll",
    L"qxvideo.dll",
    L"qxshare.dll",
    L"qxchat.dll",
    L"qxwhiteb.dll",
    L"qxpoll.dll",
    L"qxrecord.dll",
    L"qxres.dll",
    L"qxlang.dll",
    L"qxutil.dll",
    // The meeting control as the download cache receives it, compressed.
    L"qxmeetctl.dl_",
    // What the plug-in's set-up leaves while it runs.
    L"qxinst.tmp",
    L"qxdownld.tmp",
    // Settings.
    L"qxmeeting.ini",
    L"qxclient.ini",
    L"qxsite.ini",
    L"qxproxy.ini",
    L"qxlang.ini",
    L"qxsite.inc",
    L"qxlang.inc",
    L"qxsetup.iss",
    // The plug-in's web pages, one per language.
    L"qxplugin_en.php",
    L"qxplugin_de.php",
    L"qxplugin_fr.php",
    L"qxplugin_es.php",
    L"qxplugin_it.php",
    L"qxplugin_nl.php",
    L"qxplugin_pt.php",
    L"qxplugin_sv.php",
    L"qxplugin_ja.php",
    L"qxplugin_ko.php",
    L"qxplugin_zh.php",
    L"qxplugin_tw.php",
    L"qxplugin_ru.php",
    L"qxinstall.log",
    L"qxcleanup.bat",
};
const int g_commonComponentFileCount = ArraySize(g_commonComponentFiles);
