<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>TForm1</name>
    <message>
        <source>主选项</source>
        <translation>Main</translation>
    </message>
    <message>
        <source>获取图片链接:</source>
        <translation>Picture links:</translation>
    </message>
    <message>
        <source>图片所在网页地址</source>
        <translation>Page address</translation>
    </message>
    <message>
        <source>获取图片链接</source>
        <translation>Picture links</translation>
    </message>
    <message>
        <source>批量获取图片地址</source>
        <translation>Get image links</translation>
    </message>
    <message>
        <source>生成的代码</source>
        <translation>Code lines</translation>
    </message>
    <message>
        <source>筛选类型</source>
        <translation>File type</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>代码格式</source>
        <translation>Code format</translation>
    </message>
    <message>
        <source>无格式</source>
        <translation>Plain</translation>
    </message>
    <message>
        <source>Html格式</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>UBB格式</source>
        <translation>UBB</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>辅助项</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>图片说明:                               为空，功能则无效</source>
        <translation>Title:                               Leave empty to omit</translation>
    </message>
    <message>
        <source>图片链接:                               为空，功能则无效</source>
        <translation>Link:                               Leave empty to omit</translation>
    </message>
    <message>
        <source>图片说明</source>
        <translation>Picture title</translation>
    </message>
    <message>
        <source>为空，功能则无效</source>
        <translation>Leave empty to omit</translation>
    </message>
    <message>
        <source>图片链接</source>
        <translation>Picture link</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>在线版</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>图片所在网页地址不可为空.</source>
        <translation>The page address must not be empty.</translation>
    </message>
    <message>
        <source>读取中,请稍候...</source>
        <translation>Reading, please wait...</translation>
    </message>
    <message>
        <source>读取完成. 连接总数: %1</source>
        <translation>Done. Links found: %1</translation>
    </message>
    <message>
        <source>没有信息可以复制！</source>
        <translation>Nothing to copy!</translation>
    </message>
    <message>
        <source>信息复制成功！</source>
        <translation>Copied to the clipboard!</translation>
    </message>
    <message>
        <source>请到官方网站专版查看该软件的更新信息</source>
        <translation>See this program&apos;s page on the official website for updates.</translation>
    </message>
</context>
<context>
    <name>VantrelApplication</name>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
</context>
</TS>
