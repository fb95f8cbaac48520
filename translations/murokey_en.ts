<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>murokey::HotkeyEdit</name>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>murokey::PortalHotkeys</name>
    <message>
        <source>快速登录</source>
        <translation>Murokey Quick Login</translation>
    </message>
</context>
<context>
    <name>murokey::QuickLoginController</name>
    <message>
        <source>快速登录</source>
        <translation>Quick Login</translation>
    </message>
    <message>
        <source>快速登录已取消: 热键的按键一直没有松开, 没有输入任何内容。</source>
        <translation>Quick login cancelled: the hotkey&apos;s keys were held down too long, and nothing was typed.</translation>
    </message>
    <message>
        <source>快速登录已停止: 登录窗口不再是活动窗口, 没有再输入任何按键。</source>
        <translation>Quick login stopped: the login window is no longer the active window, and no more keys were typed.</translation>
    </message>
    <message>
        <source>快速登录不会在 Murokey 自己的窗口中输入。</source>
        <translation>Quick login does not type into Murokey&apos;s own windows.</translation>
    </message>
    <message>
        <source>快速登录已取消: 用户名中有当前键盘布局无法输入的字符, 没有输入任何内容。请复制用户名再粘贴。</source>
        <translation>Quick login cancelled: the user name holds characters the current keyboard layout cannot type, and nothing was typed. Copy the user name and paste it instead.</translation>
    </message>
    <message>
        <source>快速登录已取消: 密码中有当前键盘布局无法输入的字符, 没有输入任何内容。请复制密码再粘贴。</source>
        <translation>Quick login cancelled: the password holds characters the current keyboard layout cannot type, and nothing was typed. Copy the password and paste it instead.</translation>
    </message>
    <message>
        <source>快速登录已取消: 桌面没有允许 Murokey 输入, 没有输入任何内容。</source>
        <translation>Quick login cancelled: the desktop did not allow Murokey to type, and nothing was typed.</translation>
    </message>
    <message>
        <source>快速登录在此桌面上不可用: 窗口合成器不让程序查看活动窗口或向其他窗口输入按键。Murokey 的其他功能照常可用, 请复制用户名和密码再粘贴。</source>
        <translation>Quick login is not available on this desktop: the compositor lets no program see the window in front or type into other windows. Everything else in Murokey works; copy the user name and the password and paste them.</translation>
    </message>
</context>
<context>
    <name>murokey::RecordActions</name>
    <message>
        <source>使用快速登录功能,记录标题必须包含在网页标题或程序标题.Murokey 能在
任何程序或浏览器中查找密码.例如,如果你想为 Gmail 帐号制作新记录,我们
将会记录任何像&quot;Gmail&quot;的记录标题.它将不会区分大小写.例如 Gmail = gMail.

更多信息请点击位于工具栏的 &quot;快速登录&quot;按钮.</source>
        <translation>For quick login, the record&apos;s title must be part of the title of the web page or program. Murokey finds the record in any program or browser. For a new record of a Gmail account, for example, a title such as &quot;Gmail&quot; will do. Case does not matter: Gmail = gMail.

For more, click the &quot;Quick Login&quot; button on the toolbar.</translation>
    </message>
</context>
<context>
    <name>murokey::RecordFilter</name>
    <message>
        <source>输入名称或用户名筛选</source>
        <translation>Type a title or user name</translation>
    </message>
</context>
<context>
    <name>murokey::ReportActions</name>
    <message>
        <source>查找文本</source>
        <translation>Find Text</translation>
    </message>
    <message>
        <source>文本:</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>文本报告写入到 %1.
它包含你所有的密码所以不能从属于错误的支持!</source>
        <translation>The text report was written to %1.
It holds all your passwords, so keep it out of the wrong hands!</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;全部文件 (*.*)</source>
        <translation>Text files (*.txt);;All files (*.*)</translation>
    </message>
    <message>
        <source>Murokey 报告</source>
        <translation>Murokey Report</translation>
    </message>
</context>
<context>
    <name>murokey::SecurityDialog</name>
    <message>
        <source>安全设置</source>
        <translation>Security</translation>
    </message>
    <message>
        <source>剪贴板</source>
        <translation>Clipboard</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>从不</source>
        <translation>Never</translation>
    </message>
    <message>
        <source>复制的用户名也清除</source>
        <translation>Clear a copied user name too</translation>
    </message>
    <message>
        <source>复制的密码清除于:</source>
        <translation>Clear a copied password after:</translation>
    </message>
    <message>
        <source>锁定数据库</source>
        <translation>Lock the vault</translation>
    </message>
    <message>
        <source>屏幕锁定时锁定数据库</source>
        <translation>Lock the vault when the screen locks</translation>
    </message>
    <message>
        <source> 分钟</source>
        <translation> min</translation>
    </message>
    <message>
        <source>空闲: Murokey 的窗口没有收到键盘或鼠标操作.</source>
        <translation>Idle: no key or mouse input to the windows of Murokey.</translation>
    </message>
    <message>
        <source>空闲后锁定:</source>
        <translation>Lock after idle time:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>murokey::OpenVaultDialog</name>
    <message>
        <source>数据库选择</source>
        <translation>Select Vault</translation>
    </message>
    <message>
        <source>数据库路径:</source>
        <translation>Vault file:</translation>
    </message>
    <message>
        <source>数据库密码:</source>
        <translation>Master password:</translation>
    </message>
    <message>
        <source>确认密码:</source>
        <translation>Confirm password:</translation>
    </message>
    <message>
        <source>忘记密码!</source>
        <translation>Forgot password?</translation>
    </message>
    <message>
        <source>操作:打开存在的数据库</source>
        <translation>Action: open the vault</translation>
    </message>
    <message>
        <source>操作:新建数据库</source>
        <translation>Action: create a new vault</translation>
    </message>
    <message>
        <source>选择数据库路径</source>
        <translation>Choose the Vault File</translation>
    </message>
    <message>
        <source>Vorq 文件 (*.vorq);;全部文件 (*.*)</source>
        <translation>Vault files (*.vorq);;All files (*.*)</translation>
    </message>
    <message>
        <source>严重错误!</source>
        <translation>Fatal error!</translation>
    </message>
    <message>
        <source>错误密码!</source>
        <translation>Wrong password!</translation>
    </message>
    <message>
        <source>数据库文件是只读的, 修改将无法保存!</source>
        <translation>The vault file is read-only: changes cannot be saved!</translation>
    </message>
    <message>
        <source>确认密码不匹配!</source>
        <translation>The confirmation does not match the password!</translation>
    </message>
    <message>
        <source>密码太短!密码最小长度为 4 位.</source>
        <translation>Password too short! A password has at least 4 characters.</translation>
    </message>
    <message>
        <source>新数据库已创建.你必须记住你的密码!</source>
        <translation>New vault created. You must remember your password!</translation>
    </message>
</context>
<context>
    <name>murokey::QuickLoginSettingsDialog</name>
    <message>
        <source>快速登录</source>
        <translation>Quick Login</translation>
    </message>
    <message>
        <source>这个实用功能可以将网络站点或 windows 程序填充登录表格.
它完全不受程序约束,所以它能被应用到任何浏览器.</source>
        <translation>This tool fills in the login forms of web sites and programs.
It is bound to no program, so it works with any browser.</translation>
    </message>
    <message>
        <source>第一步:</source>
        <translation>Step 1:</translation>
    </message>
    <message>
        <source>启用自动登录热键</source>
        <translation>Enable the hotkey</translation>
    </message>
    <message>
        <source>第二步:</source>
        <translation>Step 2:</translation>
    </message>
    <message>
        <source>为网络站点或程序创建包含登录数据的新记录 </source>
        <translation>Make a record with the login data of the web site or program</translation>
    </message>
    <message>
        <source>第三步:</source>
        <translation>Step 3:</translation>
    </message>
    <message>
        <source>记录标题必须包含在站点或程序标题 (不限制大小写)</source>
        <translation>The record&apos;s title must be part of the window&apos;s title (any case)</translation>
    </message>
    <message>
        <source>第四步:</source>
        <translation>Step 4:</translation>
    </message>
    <message>
        <source>打开网页或程序, 设置&quot;用户名&quot;部分然后点击自动登录
热键(可以更改).Murokey 将查找记录后自动登录&quot;输入&quot;
用户名和密码到登录表格.</source>
        <translation>Open the web page or program, click into the user name
field and press the hotkey (it can be changed). Murokey
finds the record and types the user name and password.</translation>
    </message>
    <message>
        <source>自动提交登录表格</source>
        <translation>Submit the login form automatically</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>设置 GNOME 快捷键</source>
        <translation>Set up the GNOME shortcut</translation>
    </message>
    <message>
        <source>已设置 GNOME 快捷键 %1 (%2), 它运行:
%3</source>
        <translation>The GNOME shortcut %1 (%2) is set up. It runs:
%3</translation>
    </message>
    <message>
        <source>无法设置 GNOME 快捷键: 找不到 GNOME 的键盘快捷键设置 (gnome-settings-daemon).</source>
        <translation>Cannot set up the GNOME shortcut: GNOME&apos;s keyboard shortcut settings (gnome-settings-daemon) are not installed.</translation>
    </message>
    <message>
        <source>无法设置 GNOME 快捷键: 热键 %1 没有 GNOME 可以使用的按键.</source>
        <translation>Cannot set up the GNOME shortcut: the hotkey %1 has no key GNOME can use.</translation>
    </message>
    <message>
        <source>无法设置 GNOME 快捷键: GNOME 的设置不允许更改自定义快捷键.</source>
        <translation>Cannot set up the GNOME shortcut: GNOME&apos;s settings do not allow changing custom shortcuts.</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>murokey::MainWindow</name>
    <message>
        <source>清理数据库</source>
        <translation>Clear Vault</translation>
    </message>
    <message>
        <source>数据库路径</source>
        <translation>Select Vault</translation>
    </message>
    <message>
        <source>更改密码</source>
        <translation>Change Password</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>新建文件夹 (F7)</source>
        <translation>New Folder (F7)</translation>
    </message>
    <message>
        <source>新建记录 (Ins)</source>
        <translation>New Record (Ins)</translation>
    </message>
    <message>
        <source>删除选定 (Del)</source>
        <translation>Delete (Del)</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>查找下一个</source>
        <translation>Find Next</translation>
    </message>
    <message>
        <source>快速登录</source>
        <translation>Quick Login</translation>
    </message>
    <message>
        <source>密码生成</source>
        <translation>Password Generator</translation>
    </message>
    <message>
        <source>密码强度测试</source>
        <translation>Password Strength Test</translation>
    </message>
    <message>
        <source>默认用户名</source>
        <translation>Default User Name</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>标题:</source>
        <translation>Title:</translation>
    </message>
    <message>
        <source>网址:</source>
        <translation>URL:</translation>
    </message>
    <message>
        <source>用户名:</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>说明:</source>
        <translation>Note:</translation>
    </message>
    <message>
        <source>标题提示</source>
        <translation>About Titles</translation>
    </message>
    <message>
        <source>访问网站</source>
        <translation>Visit Web Site</translation>
    </message>
    <message>
        <source>复制到剪贴板</source>
        <translation>Copy to Clipboard</translation>
    </message>
    <message>
        <source>显示密码</source>
        <translation>Show Password</translation>
    </message>
    <message>
        <source>你确定要设置 &quot;%1&quot; 为默认用户名?</source>
        <translation>Make &quot;%1&quot; the default user name?</translation>
    </message>
    <message>
        <source>新建文件夹</source>
        <translation>New folder</translation>
    </message>
    <message>
        <source>新建记录</source>
        <translation>New record</translation>
    </message>
    <message>
        <source>请确认项目删除.</source>
        <translation>Please confirm deleting the selected item.</translation>
    </message>
    <message>
        <source>无有效数据库!</source>
        <translation>No vault is open!</translation>
    </message>
    <message>
        <source>请确认数据库清理.</source>
        <translation>Please confirm clearing the vault.</translation>
    </message>
    <message>
        <source>Murokey version %1 (16.02.2007)

把网站和程序的登录记录保存在一个用主密码加密的数据库中,
并用快速登录热键 (Ctrl+Alt+F) 为你输入用户名和密码.

Linux 版 (X11 和 Wayland), 使用 Qt 6.</source>
        <translation>Murokey version %1 (16.02.2007)

Keeps the logins of web sites and programs in one vault encrypted under a master password, and types your user name and password with the quick-login hotkey (Ctrl+Alt+F).

Linux edition (X11 and Wayland), built with Qt 6.</translation>
    </message>
    <message>
        <source>数据库无法保存. 是否放弃修改并退出?</source>
        <translation>The vault cannot be saved. Discard the changes and exit?</translation>
    </message>
    <message>
        <source>修改尚未保存到任何数据库. 是否放弃修改并退出?</source>
        <translation>The changes are not saved in any vault. Discard them and exit?</translation>
    </message>
    <message>
        <source>安全设置...</source>
        <translation>Security...</translation>
    </message>
    <message>
        <source>设置无法保存, 本次的设置将会丢失:
%1</source>
        <translation>The settings could not be saved; the settings of this run are lost:
%1</translation>
    </message>
    <message>
        <source>数据库有未保存的修改且无法保存, 因此没有锁定:
%1</source>
        <translation>The vault has unsaved changes that cannot be saved, so it was not locked:
%1</translation>
    </message>
    <message>
        <source>已锁定: %1</source>
        <translation>Locked: %1</translation>
    </message>
    <message>
        <source>剪贴板 %1 秒后清除</source>
        <translation>Clipboard clears in %1 s</translation>
    </message>
</context>
<context>
    <name>murokey::ChangePasswordDialog</name>
    <message>
        <source>更改密码</source>
        <translation>Change Password</translation>
    </message>
    <message>
        <source>旧密码:</source>
        <translation>Old password:</translation>
    </message>
    <message>
        <source>新密码:</source>
        <translation>New password:</translation>
    </message>
    <message>
        <source>确认密码:</source>
        <translation>Confirm password:</translation>
    </message>
    <message>
        <source>输入的旧密码错误!</source>
        <translation>The old password is wrong!</translation>
    </message>
    <message>
        <source>确认密码不匹配!</source>
        <translation>The confirmation does not match the password!</translation>
    </message>
    <message>
        <source>密码太短!密码最小长度为 4 位.</source>
        <translation>Password too short! A password has at least 4 characters.</translation>
    </message>
    <message>
        <source>密码更改完成. 你必须记住你的新密码!</source>
        <translation>Password changed. You must remember your new password!</translation>
    </message>
</context>
<context>
    <name>murokey::PasswordGeneratorWindow</name>
    <message>
        <source>密码生成</source>
        <translation>Password Generator</translation>
    </message>
    <message>
        <source>使用字母 (&apos;A&apos;..&apos;Z&apos;)</source>
        <translation>Use letters (&apos;A&apos;..&apos;Z&apos;)</translation>
    </message>
    <message>
        <source>使用特殊字符</source>
        <translation>Use symbols</translation>
    </message>
    <message>
        <source>使用数字 (&apos;0&apos;..&apos;9&apos;)</source>
        <translation>Use digits (&apos;0&apos;..&apos;9&apos;)</translation>
    </message>
    <message>
        <source>使用混合字符</source>
        <translation>Mix upper and lower case</translation>
    </message>
    <message>
        <source>高级随机字符收集 (使用鼠标, 强烈推荐)</source>
        <translation>Draw randomness from the mouse (strongly recommended)</translation>
    </message>
    <message>
        <source>长度:</source>
        <translation>Length:</translation>
    </message>
    <message>
        <source>生成</source>
        <translation>Generate</translation>
    </message>
    <message>
        <source>输出:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>请至少选择一种字符类型!</source>
        <translation>Choose at least one kind of character!</translation>
    </message>
</context>
<context>
    <name>murokey::PasswordMeterWindow</name>
    <message>
        <source>密码测试</source>
        <translation>Password Test</translation>
    </message>
    <message>
        <source>输入要测试的密码:</source>
        <translation>Enter the password to test:</translation>
    </message>
    <message>
        <source>安全级别: 无</source>
        <translation>Security level: n/a</translation>
    </message>
</context>
<context>
    <name>murokey::RandomCollectorWindow</name>
    <message>
        <source>自定义收藏</source>
        <translation>Random Collector</translation>
    </message>
    <message>
        <source>请移动你的鼠标数秒正在创建自定义数据...</source>
        <translation>Move your mouse for a few seconds to gather random data...</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>murokey::RecordPickerDialog</name>
    <message>
        <source>快速登录 - 手动选择</source>
        <translation>Quick Login - Choose a Record</translation>
    </message>
    <message>
        <source>记录无法找到.请选择手动操作:</source>
        <translation>No record was found. Please choose one:</translation>
    </message>
    <message>
        <source>确定K</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>murokey::FirstRunTip</name>
    <message>
        <source>工具提示在这里出现</source>
        <translation>Hints appear here</translation>
    </message>
</context>
<context>
    <name>murokey::TrayIcon</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>随系统启动</source>
        <translation>Start at Login</translation>
    </message>
    <message>
        <source>显示/隐藏程序</source>
        <translation>Show/Hide Murokey</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>安全设置...</source>
        <translation>Security...</translation>
    </message>
</context>
<context>
    <name>murokey::VaultDialog</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>murokey::VaultQuestions</name>
    <message>
        <source>无法重新载入数据库: 当前密码已不能打开该文件!</source>
        <translation>Cannot reload the vault: the current password no longer opens the file!</translation>
    </message>
    <message>
        <source>数据库文件已被其他程序修改!
是: 重新载入文件 (放弃本程序中未保存的修改)
否: 用本程序中的数据覆盖文件
取消: 暂不保存</source>
        <translation>Another program has changed the vault file!
Yes: reload the file (losing the changes made here)
No: overwrite the file with the vault as it is here
Cancel: do not save now</translation>
    </message>
    <message>
        <source>当前的修改尚未保存到任何数据库. 打开其他数据库将丢失这些修改, 是否继续?</source>
        <translation>The current changes are not saved in any vault. Opening another vault loses them. Go on?</translation>
    </message>
    <message>
        <source>当前数据库有未保存的修改. 打开其他数据库前是否保存?
是: 保存修改
否: 放弃修改
取消: 返回</source>
        <translation>Save the changes to this vault before opening another one?
Yes: save the changes
No: discard the changes
Cancel: go back</translation>
    </message>
    <message>
        <source>数据库文件已被其他程序修改, 已重新载入.</source>
        <translation>Another program changed the vault file; it has been reloaded.</translation>
    </message>
</context>
</TS>
