// A stand-in for the WhatsApp Web script library: the same calls the desk's page script makes,
// with their argument forms checked, over chats the test fills through window.fake.
(function () {
  'use strict';
  var chats = {};
  var order = [];
  var listeners = {};
  var next = 1;
  function wid(id) { return { _serialized: id }; }
  function emit(name, value) { (listeners[name] || []).forEach(function (cb) { cb(value); }); }
  function chat(id) {
    if (!chats[id]) { chats[id] = { isGroup: /@g\.us$/.test(id), unread: [] }; order.push(id); }
    return chats[id];
  }
  var fake = window.fake = {
    authenticated: true,
    online: true,
    sent: [],
    read: [],
    lid: {},
    misuse: [],
    // Adds an unread message: options fromMe, type, caption, t.
    add: function (chatId, body, options) {
      options = options || {};
      chat(chatId).unread.push({
        id: { _serialized: 'm' + (next++), fromMe: !!options.fromMe },
        type: options.type || 'chat',
        body: body,
        caption: options.caption,
        t: options.t || Math.floor(Date.now() / 1000)
      });
    },
    unreadCount: function (chatId) { return chats[chatId] ? chats[chatId].unread.length : 0; },
    setOnline: function (online) { fake.online = online; emit('conn.online', online); },
    logout: function () { fake.authenticated = false; emit('conn.logout'); }
  };
  window.WPP = {
    isReady: true,
    version: 'fake',
    on: function (name, cb) { (listeners[name] = listeners[name] || []).push(cb); },
    conn: {
      isAuthenticated: function () { return fake.authenticated; },
      isOnline: function () { return fake.online; },
      isMainReady: function () { return fake.authenticated; }
    },
    chat: {
      list: async function (options) {
        if (!options || options.onlyWithUnreadMessage !== true) fake.misuse.push('list');
        return order.filter(function (id) { return chats[id].unread.length > 0; })
          .map(function (id) { return { id: wid(id), isGroup: chats[id].isGroup }; });
      },
      getMessages: async function (chatId, options) {
        if (typeof chatId !== 'string' || !options || options.count !== -1 || options.onlyUnread !== true)
          fake.misuse.push('getMessages');
        return chat(chatId).unread.slice();
      },
      markIsRead: async function (chatId) {
        if (typeof chatId !== 'string') fake.misuse.push('markIsRead');
        fake.read.push(chatId);
        chat(chatId).unread = [];
        return { wid: wid(chatId), unreadCount: 0 };
      },
      sendTextMessage: async function (chatId, content, options) {
        if (typeof chatId !== 'string' || typeof content !== 'string' || (options && typeof options !== 'object'))
          fake.misuse.push('sendTextMessage');
        fake.sent.push({ chat: chatId, text: content, at: performance.now() });
        return { id: 'sent' + fake.sent.length, ack: 1 };
      }
    },
    contact: {
      getPnLidEntry: async function (contactId) {
        if (typeof contactId !== 'string') fake.misuse.push('getPnLidEntry');
        return fake.lid[contactId] ? { lid: wid(contactId), phoneNumber: wid(fake.lid[contactId]) } : {};
      }
    }
  };
})();
