'''NetworkManager for dial-up tests: python-dbusmock's networkmanager template with lines that
the test steps through by hand.

ActivateConnection creates an active connection in state "activating" on the modem and
returns; the test then moves the line and its device through their states with StepLine and
StepDevice. DeactivateConnection takes the line down at once (deactivating, deactivated, gone).
SetActivationError makes the next ActivateConnection fail with a D-Bus error. AskSecrets plays
NetworkManager asking a registered secret agent for a profile's secrets.
'''

import dbus

import dbusmock
from dbusmock import MOCK_IFACE
from dbusmock.templates import networkmanager as nm
from dbusmock.templates.networkmanager import *  # noqa: F401,F403 (its mock methods)

BUS_NAME = nm.BUS_NAME
MAIN_OBJ = nm.MAIN_OBJ
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

AGENT_MANAGER_OBJ = '/org/freedesktop/NetworkManager/AgentManager'
AGENT_MANAGER_IFACE = 'org.freedesktop.NetworkManager.AgentManager'
AGENT_OBJ = '/org/freedesktop/NetworkManager/SecretAgent'
AGENT_IFACE = 'org.freedesktop.NetworkManager.SecretAgent'

ACTIVATING = 1
DEACTIVATING = 3
DEACTIVATED = 4
REASON_USER_DISCONNECTED = 2

_state = {'next_error': None, 'count': 0}


def _manager():
    return dbusmock.get_object(nm.MANAGER_OBJ)


def _set_active_list(paths):
    _manager().SetProperty(nm.MANAGER_OBJ, nm.MANAGER_IFACE, 'ActiveConnections',
                           dbus.Array(paths, signature='o', variant_level=1))


def _devices():
    return list(_manager().Get(nm.MANAGER_IFACE, 'Devices'))


def _add_line(profile, devices, state):
    settings = dbusmock.get_object(profile).settings['connection']
    path = '/org/freedesktop/NetworkManager/ActiveConnection/%d' % _state['count']
    _state['count'] += 1
    main = dbusmock.get_object(MAIN_OBJ)
    main.AddObject(path, nm.ACTIVE_CONNECTION_IFACE, {
        'Devices': dbus.Array([dbus.ObjectPath(d) for d in devices], signature='o'),
        'Type': settings['type'],
        'Id': settings['id'],
        'Uuid': settings['uuid'],
        'Connection': dbus.ObjectPath(profile),
        'SpecificObject': dbus.ObjectPath('/'),
        'State': dbus.UInt32(state),
        'Vpn': False,
        'Default': False,
        'Default6': False,
        'Master': dbus.ObjectPath('/'),
    }, [])
    lines = list(_manager().Get(nm.MANAGER_IFACE, 'ActiveConnections'))
    lines.append(dbus.ObjectPath(path))
    _set_active_list(lines)
    return path


def _step_line(path, state, reason):
    line = dbusmock.get_object(path)
    # NetworkManager sends StateChanged first; the property change follows.
    line.EmitSignal(nm.ACTIVE_CONNECTION_IFACE, 'StateChanged', 'uu',
                    [dbus.UInt32(state), dbus.UInt32(reason)])
    line.Set(nm.ACTIVE_CONNECTION_IFACE, 'State', dbus.UInt32(state))
    if state == DEACTIVATED:
        lines = [p for p in _manager().Get(nm.MANAGER_IFACE, 'ActiveConnections') if p != path]
        _set_active_list(lines)
        dbusmock.get_object(MAIN_OBJ).RemoveObject(path)


def dial_activate(_self, profile, _device, _specific):
    error = _state['next_error']
    if error:
        _state['next_error'] = None
        raise dbus.exceptions.DBusException(error[1], name=error[0])
    settings = dbusmock.get_object(nm.SETTINGS_OBJ).ListConnections()
    if profile not in settings:
        raise dbus.exceptions.DBusException('Connection not found',
                                            name='org.freedesktop.NetworkManager.UnknownConnection')
    return dbus.ObjectPath(_add_line(profile, _devices()[:1], ACTIVATING))


def dial_deactivate(_self, path):
    if path not in _manager().Get(nm.MANAGER_IFACE, 'ActiveConnections'):
        raise dbus.exceptions.DBusException('Not active',
                                            name='org.freedesktop.NetworkManager.ConnectionNotActive')
    _step_line(path, DEACTIVATING, REASON_USER_DISCONNECTED)
    _step_line(path, DEACTIVATED, REASON_USER_DISCONNECTED)


def load(mock, parameters):
    nm.load(mock, parameters)
    manager = _manager()
    manager.activate_connection = dial_activate
    manager.deactivate_connection = dial_deactivate
    mock.AddObject(AGENT_MANAGER_OBJ, AGENT_MANAGER_IFACE, {}, [
        ('Register', 's', '', ''),
        ('RegisterWithCapabilities', 'su', '', ''),
        ('Unregister', '', '', ''),
    ])


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='s')
def AddModem(self, name, interface):
    '''A modem device (type 8), disconnected; returns its path.'''
    path = '/org/freedesktop/NetworkManager/Devices/' + name
    self.AddObject(path, nm.DEVICE_IFACE, {
        'DeviceType': dbus.UInt32(8),
        'State': dbus.UInt32(30),
        'StateReason': (dbus.UInt32(30), dbus.UInt32(0)),
        'Interface': interface,
        'ActiveConnection': dbus.ObjectPath('/'),
        'AvailableConnections': dbus.Array([], signature='o'),
        'Managed': True,
    }, [])
    devices = _devices()
    devices.append(dbus.ObjectPath(path))
    _manager().Set(nm.MANAGER_IFACE, 'Devices', dbus.Array(devices, signature='o'))
    return path


@dbus.service.method(MOCK_IFACE, in_signature='ou', out_signature='s')
def AddLine(_self, profile, state):
    '''An active connection of `profile` in `state`, without a device; returns its path.'''
    return _add_line(profile, [], state)


@dbus.service.method(MOCK_IFACE, in_signature='suu', out_signature='')
def StepLine(_self, path, state, reason):
    _step_line(path, state, reason)


@dbus.service.method(MOCK_IFACE, in_signature='suu', out_signature='')
def StepDevice(_self, path, state, reason):
    device = dbusmock.get_object(path)
    old = device.Get(nm.DEVICE_IFACE, 'State')
    device.Set(nm.DEVICE_IFACE, 'State', dbus.UInt32(state))
    device.EmitSignal(nm.DEVICE_IFACE, 'StateChanged', 'uuu',
                      [dbus.UInt32(state), dbus.UInt32(old), dbus.UInt32(reason)])


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def SetActivationError(_self, name, message):
    _state['next_error'] = (name, message)


@dbus.service.method(MOCK_IFACE, in_signature='sos', out_signature='s')
def AskSecrets(self, agent, profile, setting):
    '''GetSecrets of the agent at the bus name `agent` for `profile`: the password it gave,
    or "error: " and the D-Bus error's name.'''
    settings = dbusmock.get_object(profile).settings
    try:
        reply = self.connection.call_blocking(
            agent, AGENT_OBJ, AGENT_IFACE, 'GetSecrets', 'a{sa{sv}}osasu',
            [settings, dbus.ObjectPath(profile), setting, dbus.Array([], signature='s'),
             dbus.UInt32(1)], timeout=20)
    except dbus.exceptions.DBusException as e:
        return 'error: ' + e.get_dbus_name()
    return str(reply.get(setting, {}).get('password', ''))
