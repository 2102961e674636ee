<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CDlgBrowseFolder</name>
    <message>
        <source>浏览文件夹</source>
        <translation>Browse for Folder</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>当前选择的文件夹:</source>
        <translation>Current folder:</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>Folders</translation>
    </message>
</context>
<context>
    <name>CDlgFileList</name>
    <message>
        <source>预览(&amp;P)...</source>
        <translation>&amp;Preview...</translation>
    </message>
    <message>
        <source>文件列表</source>
        <translation>Files</translation>
    </message>
</context>
<context>
    <name>CDlgPreview</name>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>原来的页面</source>
        <translation>The page as it is</translation>
    </message>
    <message>
        <source>转换后的页面</source>
        <translation>The page converted</translation>
    </message>
    <message>
        <source>上一处改动(&amp;R)</source>
        <translation>P&amp;revious change</translation>
    </message>
    <message>
        <source>下一处改动(&amp;N)</source>
        <translation>&amp;Next change</translation>
    </message>
    <message>
        <source>这个页面不会被改动: %1</source>
        <translation>This page would not change: %1</translation>
    </message>
    <message>
        <source>没有找到 %1 的备份。</source>
        <translation>No backup of %1 was found.</translation>
    </message>
    <message>
        <source>与备份 %1 比较</source>
        <translation>Compared with the backup %1</translation>
    </message>
    <message>
        <source>注意: 页面在转换后又被改动过，右边是转换写下的内容。</source>
        <translation>Note: the page was changed after the conversion; the right side shows what the conversion wrote.</translation>
    </message>
    <message>
        <source>第 %1 处改动，共 %2 处</source>
        <translation>Change %1 of %2</translation>
    </message>
    <message>
        <source>关闭(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>备份</source>
        <translation>Backup</translation>
    </message>
    <message>
        <source>现在的页面</source>
        <translation>The page now</translation>
    </message>
</context>
<context>
    <name>CDlgRuns</name>
    <message>
        <source>以前的转换</source>
        <translation>Earlier Conversions</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>已转换的页面</source>
        <translation>Pages converted</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>撤销(&amp;U)...</source>
        <translation>&amp;Undo...</translation>
    </message>
    <message>
        <source>关闭(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>没有可以撤销的转换(&amp;R)。</source>
        <translation>&amp;Runs that can be undone: none.</translation>
    </message>
    <message>
        <source>可以撤销的转换(&amp;R):</source>
        <translation>&amp;Runs that can be undone:</translation>
    </message>
</context>
<context>
    <name>CPageAddFiles</name>
    <message>
        <source>添加文件(&amp;F)...</source>
        <translation>Add &amp;Files...</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>预览(&amp;P)...</source>
        <translation>&amp;Preview...</translation>
    </message>
    <message>
        <source>添加文件夹(&amp;D)...</source>
        <translation>Add Fol&amp;der...</translation>
    </message>
    <message>
        <source>所有 HTML 文件 (*.htm *.html *.asp *.php *.jsp)</source>
        <translation>All HTML Files (*.htm *.html *.asp *.php *.jsp)</translation>
    </message>
    <message>
        <source>HTML 文件 (*.htm *.html)</source>
        <translation>HTML Files (*.htm *.html)</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All Files (*)</translation>
    </message>
    <message>
        <source>更多...</source>
        <translation>more...</translation>
    </message>
</context>
<context>
    <name>CPageConvert</name>
    <message>
        <source>要转换的文件</source>
        <translation>Files to convert</translation>
    </message>
    <message>
        <source>转换进度</source>
        <translation>Conversion progress</translation>
    </message>
</context>
<context>
    <name>CPageCopySupportFiles</name>
    <message>
        <source>复制进度</source>
        <translation>Copy progress</translation>
    </message>
</context>
<context>
    <name>CPageFinished</name>
    <message>
        <source>%1 - 查看详细信息</source>
        <translation>%1 - view details</translation>
    </message>
</context>
<context>
    <name>CPageSettings</name>
    <message>
        <source>自动</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>简体中文 (GB2312、GBK) - 936</source>
        <translation>Chinese Simplified (GB2312, GBK) - 936</translation>
    </message>
    <message>
        <source>繁体中文 (Big5) - 950</source>
        <translation>Chinese Traditional (Big5) - 950</translation>
    </message>
    <message>
        <source>日文 (Shift_JIS) - 932</source>
        <translation>Japanese (Shift_JIS) - 932</translation>
    </message>
    <message>
        <source>韩文 (EUC-KR) - 949</source>
        <translation>Korean (EUC-KR) - 949</translation>
    </message>
    <message>
        <source>Unicode (UTF-8) - 65001</source>
        <translation>Unicode (UTF-8) - 65001</translation>
    </message>
    <message>
        <source>西欧 (Windows-1252) - 1252</source>
        <translation>Western European (Windows-1252) - 1252</translation>
    </message>
</context>
<context>
    <name>CPageWelcome</name>
    <message>
        <source>撤销以前的转换(&amp;U)...</source>
        <translation>&amp;Undo an earlier conversion...</translation>
    </message>
    <message>
        <source>被你停止了</source>
        <translation>was stopped by you</translation>
    </message>
    <message>
        <source>没有正常结束</source>
        <translation>did not end normally</translation>
    </message>
    <message>
        <source>%1 开始的转换%2。网站文件夹: %3；已转换 %4 个页面。它可以撤销。</source>
        <translation>The conversion started %1 %2. Site folder: %3; %4 pages converted. It can be undone.</translation>
    </message>
    <message>
        <source>%1 开始的转换被你停止了。网站文件夹: %2；已转换 %3 个页面。它没有备份，不能撤销。</source>
        <translation>The conversion started %1 was stopped by you. Site folder: %2; %3 pages converted. It made no backups and cannot be undone.</translation>
    </message>
    <message>
        <source>还有 %1 个停止的转换，见“撤销以前的转换”。</source>
        <translation>%1 more stopped conversions: see "Undo an earlier conversion".</translation>
    </message>
</context>
<context>
    <name>CSheet</name>
    <message>
        <source>下一步(&amp;N) &gt;</source>
        <translation>&amp;Next &gt;</translation>
    </message>
    <message>
        <source>&lt; 上一步(&amp;B)</source>
        <translation>&lt; &amp;Back</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>完成(&amp;F)</source>
        <translation>&amp;Finish</translation>
    </message>
</context>
<context>
    <name>DlgFileFilter</name>
    <message>
        <source>过滤</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>添加所有文件(&amp;A)</source>
        <translation>Add &amp;all files</translation>
    </message>
    <message>
        <source>添加位于子目录中的文件(&amp;S)</source>
        <translation>Include files in &amp;subfolders</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>添加下列扩展名的文件(&amp;X):</source>
        <translation>Add files with these e&amp;xtensions:</translation>
    </message>
</context>
<context>
    <name>DlgFileList</name>
    <message>
        <source>查看文件</source>
        <translation>View Files</translation>
    </message>
    <message>
        <source>打开(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>浏览(&amp;E)</source>
        <translation>Op&amp;en Folder</translation>
    </message>
    <message>
        <source>关闭(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
</context>
<context>
    <name>PageAddFiles</name>
    <message>
        <source>添加(&amp;A) &gt;&gt;</source>
        <translation>&amp;Add &gt;&gt;</translation>
    </message>
    <message>
        <source>移除(&amp;R)</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>点击“添加”按钮选择要转换的 HTML 页面(&amp;H):</source>
        <translation>Click &quot;Add&quot; to choose the &amp;HTML pages to convert:</translation>
    </message>
</context>
<context>
    <name>PageConvert</name>
    <message>
        <source>%v / %m</source>
        <translation>%v / %m</translation>
    </message>
    <message>
        <source>所有的文件都已被处理。请点击“下一步”继续。</source>
        <translation>All files have been processed. Click &quot;Next&quot; to continue.</translation>
    </message>
</context>
<context>
    <name>PageCopySupportFiles</name>
    <message>
        <source>%v / %m</source>
        <translation>%v / %m</translation>
    </message>
    <message>
        <source>相关的支持文件必须被复制到下列文件夹(&amp;D)。</source>
        <translation>The support files must be copied to the following fol&amp;ders.</translation>
    </message>
    <message>
        <source>查看文件(&amp;V)</source>
        <translation>&amp;View Files</translation>
    </message>
    <message>
        <source>是，请为我复制支持文件(&amp;Y)</source>
        <translation>&amp;Yes, copy the support files for me</translation>
    </message>
    <message>
        <source>否，我将稍候复制这些文件(&amp;L)</source>
        <translation>No, I will copy the files myself &amp;later</translation>
    </message>
</context>
<context>
    <name>PageFinished</name>
    <message>
        <source>Veltrix 转换向导已成功完成</source>
        <translation>The Veltrix Conversion Wizard has finished</translation>
    </message>
    <message>
        <source>摘要</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>查看详细信息</source>
        <translation>View details</translation>
    </message>
    <message>
        <source>撤销本次转换</source>
        <translation>Undo this conversion</translation>
    </message>
    <message>
        <source>总计已处理的文件(&amp;T):</source>
        <translation>&amp;Total files processed:</translation>
    </message>
    <message>
        <source>发现并转换的 4.x 或 5.x 版本(&amp;C):</source>
        <translation>Version 4.x or 5.x menus found and &amp;converted:</translation>
    </message>
    <message>
        <source>早于 4.0 版本的菜单(&amp;O):</source>
        <translation>Menus &amp;older than version 4.0:</translation>
    </message>
    <message>
        <source>转换失败的文件(&amp;L):</source>
        <translation>Fi&amp;les that could not be converted:</translation>
    </message>
    <message>
        <source>没有需要转换的文件(&amp;W):</source>
        <translation>Files &amp;with nothing to convert:</translation>
    </message>
    <message>
        <source>无效的代码(&amp;I):</source>
        <translation>&amp;Invalid code:</translation>
    </message>
</context>
<context>
    <name>PageImportInfo</name>
    <message>
        <source>我知道了(&amp;U)，转到下一页。</source>
        <translation>I &amp;understand. Take me to the next page.</translation>
    </message>
</context>
<context>
    <name>PageSettings</name>
    <message>
        <source>原始文件将会在转换后被覆盖。如果你想要在转换前创建一个该文件的备份，请选择该选项。备份文件的名称为“原始文件的名称”加上“.bak”。</source>
        <translation>Each original file is overwritten when it is converted. Select this option to keep a backup copy of it first. The backup takes the original file name with &quot;.bak&quot; added.</translation>
    </message>
    <message>
        <source>语言(&amp;L):</source>
        <translation>&amp;Language:</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>重新启动后生效。</source>
        <translation>Takes effect the next time the wizard starts.</translation>
    </message>
    <message>
        <source>备份原始 HTML 文件(&amp;K)</source>
        <translation>Bac&amp;k up the original HTML files</translation>
    </message>
    <message>
        <source>不更改文件时间(&amp;T)</source>
        <translation>Don&apos;t change file &amp;times</translation>
    </message>
    <message>
        <source>不转换只读属性的文件(&amp;R)</source>
        <translation>Don&apos;t convert &amp;read-only files</translation>
    </message>
    <message>
        <source>页面编码(&amp;E):</source>
        <translation>Page &amp;encoding:</translation>
    </message>
    <message>
        <source>自动: 每个页面按它自己声明的编码读取，没有声明时按系统的编码读取。</source>
        <translation>Automatic: each page is read in the encoding it declares, else in the system&apos;s.</translation>
    </message>
</context>
<context>
    <name>PageWelcome</name>
    <message>
        <source>欢迎来到 Veltrix 转换向导</source>
        <translation>Welcome to the Veltrix Conversion Wizard</translation>
    </message>
    <message>
        <source>该向导将帮助你转换使用先前版本的 Orvane Veltrix 所创建的 HTML 页面到当前的版本。</source>
        <translation>This wizard converts HTML pages made with an earlier version of Orvane Veltrix to the current version.</translation>
    </message>
    <message>
        <source>要继续，请点击“下一步”。</source>
        <translation>To continue, click &quot;Next&quot;.</translation>
    </message>
</context>
<context>
    <name>RecoveryNotice</name>
    <message>
        <source>网站文件夹: %1</source>
        <translation>Site folder: %1</translation>
    </message>
    <message>
        <source>要现在撤销转换 %1 吗？
网站文件夹: %2
它转换的 %3 个页面将恢复原来的内容。</source>
        <translation>Undo the conversion %1 now?
Site folder: %2
The %3 pages it converted will get their old content back.</translation>
    </message>
    <message>
        <source>正在把运行文件复制到转换 %1 的文件夹中</source>
        <translation>Copying the runtime files into the folders of the conversion %1</translation>
    </message>
    <message>
        <source>停止(&amp;S)</source>
        <translation>&amp;Stop</translation>
    </message>
</context>
<context>
    <name>seam</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>中止(&amp;A)</source>
        <translation>&amp;Abort</translation>
    </message>
    <message>
        <source>重试(&amp;R)</source>
        <translation>&amp;Retry</translation>
    </message>
    <message>
        <source>忽略(&amp;I)</source>
        <translation>&amp;Ignore</translation>
    </message>
    <message>
        <source>是(&amp;Y)</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>否(&amp;N)</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>
