#!/usr/bin/python3
# An RTSP server for the recording tests: serves each "mount=launch" pair given after the
# port on 127.0.0.1, prints "ready" once it listens, and runs until it is killed.
import sys
import gi
gi.require_version('Gst', '1.0')
gi.require_version('GstRtspServer', '1.0')
from gi.repository import Gst, GstRtspServer, GLib

Gst.init(None)
server = GstRtspServer.RTSPServer()
server.set_address('127.0.0.1')
server.set_service(sys.argv[1])
mounts = server.get_mount_points()
for pair in sys.argv[2:]:
    mount, launch = pair.split('=', 1)
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(launch)
    factory.set_shared(False)
    mounts.add_factory(mount, factory)
if server.attach(None) == 0:
    sys.exit('cannot listen')
print('ready', flush=True)
GLib.MainLoop().run()
