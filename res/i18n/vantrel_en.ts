<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>FetchStatus</name>
    <message>
        <source>读取中,请稍候...</source>
        <translation>Reading, please wait...</translation>
    </message>
    <message>
        <source>已接收 %1</source>
        <translation>%1 received</translation>
    </message>
    <message>
        <source>已接收 %1 / %2 (%3%)</source>
        <translation>%1 of %2 received (%3%)</translation>
    </message>
    <message>
        <source>无法打开页面: %1</source>
        <translation>Cannot open the page: %1</translation>
    </message>
    <message>
        <source>读取完成. 连接总数: </source>
        <translation>Done. Links found: </translation>
    </message>
    <message>
        <source>页面未读完: %1</source>
        <translation>page not read to the end: %1</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>不是 http 或 https 地址</source>
        <translation>not an http or https address</translation>
    </message>
    <message>
        <source>地址无效</source>
        <translation>invalid address</translation>
    </message>
    <message>
        <source>找不到主机</source>
        <translation>host not found</translation>
    </message>
    <message>
        <source>连接被拒绝</source>
        <translation>connection refused</translation>
    </message>
    <message>
        <source>无法连接到服务器</source>
        <translation>cannot reach the server</translation>
    </message>
    <message>
        <source>服务器证书未通过验证</source>
        <translation>the server certificate did not verify</translation>
    </message>
    <message>
        <source>安全连接失败</source>
        <translation>secure connection failed</translation>
    </message>
    <message>
        <source>重定向次数过多</source>
        <translation>too many redirects</translation>
    </message>
    <message>
        <source>服务器停止发送</source>
        <translation>the server stopped sending</translation>
    </message>
    <message>
        <source>服务器无应答</source>
        <translation>no answer from the server</translation>
    </message>
    <message>
        <source>超过时间限制</source>
        <translation>time limit passed</translation>
    </message>
    <message>
        <source>页面超过大小上限 %1</source>
        <translation>page larger than the limit of %1</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>服务器应答格式错误</source>
        <translation>the server&apos;s answer is malformed</translation>
    </message>
    <message>
        <source>连接中断</source>
        <translation>connection broken</translation>
    </message>
    <message>
        <source>网络错误</source>
        <translation>network error</translation>
    </message>
    <message>
        <source>%1 字节</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>读取完成(完整模式). 连接总数: </source>
        <translation>Done (thorough mode). Links found: </translation>
    </message>
</context>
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
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>取消读取 (Esc)</source>
        <translation>Stop reading (Esc)</translation>
    </message>
    <message>
        <source>网页开头的字节顺序标记</source>
        <translation>the byte order mark at the page&apos;s start</translation>
    </message>
    <message>
        <source>服务器的 Content-Type 头</source>
        <translation>the server&apos;s Content-Type header</translation>
    </message>
    <message>
        <source>网页的 meta 声明</source>
        <translation>the page&apos;s meta declaration</translation>
    </message>
    <message>
        <source>网页未声明, 内容是有效的 UTF-8</source>
        <translation>no declaration; the content is valid UTF-8</translation>
    </message>
    <message>
        <source>网页未声明, 按系统区域设置</source>
        <translation>no declaration; the system&apos;s locale</translation>
    </message>
    <message>
        <source>网页字符集 %1, 取自%2</source>
        <translation>Page charset %1, from %2</translation>
    </message>
    <message>
        <source>完整模式: 列出浏览器显示的图片 (srcset、延迟加载、&lt;picture&gt;、链接的大图、背景图片)</source>
        <translation>Thorough mode: the pictures a browser shows (srcset, lazy, &lt;picture&gt;, links, CSS)</translation>
    </message>
    <message>
        <source>代码模板:</source>
        <translation>Template:</translation>
    </message>
    <message>
        <source>代码模板</source>
        <translation>Code template</translation>
    </message>
    <message>
        <source>为空则用代码格式</source>
        <translation>Leave empty for the code format</translation>
    </message>
    <message>
        <source>为空则用代码格式. Markdown: ![{title}]({address})  {link} {n} {name}</source>
        <translation>Empty for the code format. Markdown: ![{title}]({address})  {link} {n} {name}</translation>
    </message>
    <message>
        <source>代码模板无效: %1</source>
        <translation>The code template is not valid: %1</translation>
    </message>
    <message>
        <source>Html格式写入图片的宽和高 (width、height, 预览读到时)</source>
        <translation>Width and height in HTML code (where the preview has read them)</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>地址太长, 未放入: 网页地址最多 %1 个字符</source>
        <translation>Address too long, not taken: a page address has at most %1 characters</translation>
    </message>
    <message>
        <source>状态栏</source>
        <translation>Status bar</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>版本号</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>向左滚动</source>
        <translation>Scroll left</translation>
    </message>
    <message>
        <source>向右滚动</source>
        <translation>Scroll right</translation>
    </message>
</context>
<context>
    <name>TMemo</name>
    <message>
        <source> … (此行共 %1 字节, 只显示开头)</source>
        <translation> … (a line of %1 bytes: only its start is shown)</translation>
    </message>
</context>
<context>
    <name>VantrelApplication</name>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
</context>
<context>
    <name>vantrel::PreviewDelegate</name>
    <message>
        <source>防盗链</source>
        <translation>Hotlink protected</translation>
    </message>
    <message>
        <source>以论坛网址为 Referer 请求时, 服务器拒绝或送出别的内容: 贴到论坛上将无法显示</source>
        <translation>Asked with the forum as Referer, the server refuses or sends something else: pasted into the forum, it will not show</translation>
    </message>
</context>
<context>
    <name>vantrel::PreviewModel</name>
    <message>
        <source>载入中...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>无法显示</source>
        <translation>Cannot show</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
</context>
<context>
    <name>vantrel::PreviewPage</name>
    <message>
        <source>刷新预览</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>论坛网址, 用于防盗链检查 (为空则不检查)</source>
        <translation>Forum address, for the hotlink check (empty: no check)</translation>
    </message>
    <message>
        <source>论坛网址</source>
        <translation>Forum address</translation>
    </message>
    <message>
        <source>论坛网址:</source>
        <translation>Forum:</translation>
    </message>
    <message>
        <source>隐藏小于</source>
        <translation>Hide pictures under</translation>
    </message>
    <message>
        <source>最小宽度</source>
        <translation>Minimum width</translation>
    </message>
    <message>
        <source>最小高度</source>
        <translation>Minimum height</translation>
    </message>
    <message>
        <source>应用勾选</source>
        <translation>Apply ticks</translation>
    </message>
    <message>
        <source>来源列表只留下勾选的图片地址, 并重建代码列表</source>
        <translation>Keep only the ticked addresses in the source list and rebuild the code list</translation>
    </message>
    <message>
        <source>的图片</source>
        <translation>pixels</translation>
    </message>
    <message>
        <source>来源列表中没有图片地址</source>
        <translation>The source list holds no picture addresses</translation>
    </message>
    <message>
        <source>不是图片</source>
        <translation>Not a picture</translation>
    </message>
    <message>
        <source>不是图片 (%1)</source>
        <translation>Not a picture (%1)</translation>
    </message>
    <message>
        <source>图片已损坏</source>
        <translation>Damaged picture</translation>
    </message>
    <message>
        <source>太大 (超过 %1)</source>
        <translation>Too large (over %1)</translation>
    </message>
    <message>
        <source>, 内存不足</source>
        <translation>, out of memory</translation>
    </message>
    <message>
        <source>来源列表已改变</source>
        <translation>The source list has changed</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>Originals</translation>
    </message>
    <message>
        <source>缩略图换成原图: 只在原图确实存在且不小于缩略图时</source>
        <translation>Replace thumbnails by their originals, only where the original is there and no smaller</translation>
    </message>
    <message>
        <source>保存图片...</source>
        <translation>Save pictures...</translation>
    </message>
    <message>
        <source>把勾选的图片保存到文件夹</source>
        <translation>Save the ticked pictures into a folder</translation>
    </message>
    <message>
        <source>没有勾选的图片</source>
        <translation>No picture is ticked</translation>
    </message>
    <message>
        <source>保存图片到文件夹</source>
        <translation>Save pictures into folder</translation>
    </message>
    <message>
        <source>保存图片 %1 / %2</source>
        <translation>Saving pictures %1 / %2</translation>
    </message>
    <message>
        <source>保存已取消. </source>
        <translation>Saving cancelled. </translation>
    </message>
    <message>
        <source>已保存 %1 张图片到 %2</source>
        <translation>Saved %1 pictures into %2</translation>
    </message>
    <message>
        <source>, %1 张已存在</source>
        <translation>, %1 already there</translation>
    </message>
    <message>
        <source>, %1 张失败</source>
        <translation>, %1 failed</translation>
    </message>
    <message>
        <source>无法保存: %1</source>
        <translation>Cannot save: %1</translation>
    </message>
    <message>
        <source>无法保存: 内存不足</source>
        <translation>Cannot save: out of memory</translation>
    </message>
    <message>
        <source>%1 张图片没有保存.</source>
        <translation>%1 pictures were not saved.</translation>
    </message>
    <message>
        <source>全部载入</source>
        <translation>Load all</translation>
    </message>
    <message>
        <source>载入列表中的全部图片, 不只是看到的</source>
        <translation>Load every picture of the list, not only those in view</translation>
    </message>
    <message>
        <source>列表顺序</source>
        <translation>List order</translation>
    </message>
    <message>
        <source>从大到小</source>
        <translation>Largest first</translation>
    </message>
    <message>
        <source>排列顺序</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>按列表顺序, 或按像素大小从大到小排列</source>
        <translation>In list order, or by pixel size, largest first</translation>
    </message>
    <message>
        <source>预览状态</source>
        <translation>Preview status</translation>
    </message>
    <message>
        <source>已载入 %1 / %2, 失败 %3, 隐藏 %4</source>
        <translation>Loaded %1 / %2, failed %3, hidden %4</translation>
    </message>
    <message>
        <source>保存图片 0 / %1</source>
        <translation>Saving pictures 0 / %1</translation>
    </message>
</context>
</TS>
