<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Language</name>
    <message>
        <source>Note</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Player Connect</source>
        <translation>播放关联</translation>
    </message>
    <message>
        <source>Play Network Stream</source>
        <translation>播放网络流</translation>
    </message>
    <message>
        <source>About Us</source>
        <translation>关于我们</translation>
    </message>
    <message>
        <source>Version Check</source>
        <translation>版本检查</translation>
    </message>
    <message>
        <source>Download Video</source>
        <translation>课程导入</translation>
    </message>
    <message>
        <source>Setting Network</source>
        <translation>设置网络</translation>
    </message>
    <message>
        <source>ZrSetting Network</source>
        <translation>网络设置</translation>
    </message>
    <message>
        <source>Others</source>
        <translation>关于我们</translation>
    </message>
    <message>
        <source>DownLoad Deny</source>
        <translation>拒绝下载</translation>
    </message>
    <message>
        <source>Create Task</source>
        <translation>创建任务</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Save Path</source>
        <translation>保存路径</translation>
    </message>
    <message>
        <source>Already add</source>
        <translation>已经添加</translation>
    </message>
    <message>
        <source>Open current directory</source>
        <translation>打开当前目录</translation>
    </message>
    <message>
        <source>Delete current row</source>
        <translation>删除当前行</translation>
    </message>
    <message>
        <source>Add video to list</source>
        <translation>添加视频到列表</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>添加文件夹</translation>
    </message>
    <message>
        <source>Clear list</source>
        <translation>清空列表</translation>
    </message>
    <message>
        <source>Free Scale</source>
        <translation>自由大小</translation>
    </message>
    <message>
        <source>Origin Size</source>
        <translation>原始大小</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Play Previous</source>
        <translation>播放上一个</translation>
    </message>
    <message>
        <source>Play Next</source>
        <translation>播放下一个</translation>
    </message>
    <message>
        <source>Frame Size</source>
        <translation>画面大小</translation>
    </message>
    <message>
        <source>Default Sort</source>
        <translation>默认排序</translation>
    </message>
    <message>
        <source>Name Sort</source>
        <translation>名称排序</translation>
    </message>
    <message>
        <source>Single Mode</source>
        <translation>单个循环</translation>
    </message>
    <message>
        <source>Sequentail Mode</source>
        <translation>列表循环</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>连接正常</translation>
    </message>
    <message>
        <source>disconnected</source>
        <translation>网络不通</translation>
    </message>
    <message>
        <source>ping ...</source>
        <translation>检测网络...</translation>
    </message>
    <message>
        <source>Wait</source>
        <translation>等待</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this course ?</source>
        <translation>是否删除此课程下载（不删除本地文件）？</translation>
    </message>
    <message>
        <source>Already Newest Version</source>
        <translation>当前已经是最新版本</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>菜单</translation>
    </message>
</context>
</TS>
