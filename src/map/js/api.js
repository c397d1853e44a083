// The names the page and the program call: the map service's (google.maps)
// and the program's own way in (vireoMap), a thin layer over the factories
// of our classes. Leaflet, and with it the classes, is loaded at the first
// call that needs it.

/* global vireo, onLeaflet, Vireo, MAP_TYPES */

// One of the service's objects, made by the factory of that name. (The
// program always carries Leaflet; without it the page would get an empty
// object and draw nothing.)
function serviceObject(factory, a, b) {
    var classes = vireo();
    return classes ? classes[factory](a, b) : {};
}

var serviceEvent = {
    addDomListener: function (target, name, handler) {
        if (!target || typeof target.addEventListener !== 'function' ||
            typeof handler !== 'function')
            return null;
        // A page that registers for 'load' after it has happened still starts.
        if (target === window && name === 'load' && document.readyState === 'complete') {
            setTimeout(handler, 0);
            return null;
        }
        target.addEventListener(name, handler);
        return {
            remove: function () {
                target.removeEventListener(name, handler);
            }
        };
    },
    addListener: function () {
        return {remove: function () {}};
    },
    clearInstanceListeners: function () {},
    trigger: function () {}
};

var maps = {
    LatLng: function LatLng(lat, lng) {
        return serviceObject('serviceLatLng', lat, lng);
    },
    Map: function Map(div, options) {
        return serviceObject('serviceMap', div, options);
    },
    Marker: function Marker(options) {
        return serviceObject('serviceMarker', options);
    },
    Polyline: function Polyline(options) {
        return serviceObject('servicePolyline', options);
    },
    MapTypeId: MAP_TYPES,
    event: serviceEvent,
    offline: true
};

// Once the classes exist the page's names share their prototypes: what the
// page makes is an instance of the name it made it with.
onLeaflet(function () {
    maps.LatLng.prototype = Vireo.ServiceLatLng.prototype;
    maps.Map.prototype = Vireo.ServiceMap.prototype;
    maps.Marker.prototype = Vireo.ServiceMarker.prototype;
    maps.Polyline.prototype = Vireo.ServicePolyline.prototype;
});

window.google = window.google || {};
window.google.maps = maps;

// The program's link to the page's map, made at its first call.
var programLink = null;

function withProgramLink(what, call) {
    try {
        if (!programLink) {
            var classes = vireo();
            if (!classes)
                return -1;
            programLink = classes.programLink();
        }
        return call(programLink);
    } catch (e) {
        console.error(what + ' failed: ' + ((e && e.stack) || e));
        return -1;
    }
}

// Fixed, so that nothing on the page can take the program's way in.
Object.defineProperty(window, 'vireoMap', {
    value: Object.freeze({
        update: function (data) {
            return withProgramLink('map update', function (link) {
                return link.update(data);
            });
        },
        drive: function (parts) {
            return withProgramLink('drive update', function (link) {
                return link.drive(parts);
            });
        }
    }),
    writable: false,
    configurable: false,
    enumerable: false
});
