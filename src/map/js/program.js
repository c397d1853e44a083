// The program's way in: it keeps the page's map in step with the pages it
// writes, and lays the drive under the route.

/* global onLeaflet, Vireo */

onLeaflet(function (L) {

    // The map as the page would have made it, for a page whose script did
    // not run to the end (a coordinate text that is no number breaks it).
    function pageMap() {
        var main = Vireo.ServiceMap.main;
        if (main && main._leaflet)
            return main;
        var div = document.getElementById('map-canvas');
        if (!div)
            return null;
        var map = Vireo.serviceMap(div, {zoom: 17, center: Vireo.serviceLatLng(0, 0)});
        return map._leaflet ? map : null;
    }

    function pairs(list) {
        var out = [];
        if (list && typeof list.length === 'number') {
            for (var i = 0; i + 1 < list.length; i += 2)
                out.push(Vireo.serviceLatLng(list[i], list[i + 1]));
        }
        return out;
    }

    var ProgramLink = Vireo.ProgramLink = L.Class.extend({
        // data: route (latitude, longitude, latitude, ... of the points to
        // add, or of all points when replace), marker and centre ([lat, lng]
        // or null), reset (back to the page's zoom). Returns the number of
        // points on the route afterwards, -1 when there is no map to update.
        update: function (data) {
            try {
                data = data || {};
                var map = pageMap();
                if (!map)
                    return -1;
                var lmap = map._leaflet;
                var line = map._first(Vireo.ServicePolyline) ||
                    Vireo.servicePolyline({map: map, geodesic: true, strokeColor: '#FF0000',
                                           strokeOpacity: 1.0, strokeWeight: 2});
                var marker = map._first(Vireo.ServiceMarker) ||
                    Vireo.serviceMarker({map: map, icon: 'maker.ico'});
                if (data.replace)
                    line.setPath(pairs(data.route));
                else
                    line._extend(pairs(data.route));
                marker.setPosition(data.marker ?
                    Vireo.serviceLatLng(data.marker[0], data.marker[1]) : null);
                var zoom = data.reset ? map._pageZoom : lmap.getZoom();
                var centre = data.centre ?
                    Vireo.toPlace(Vireo.serviceLatLng(data.centre[0], data.centre[1])) : null;
                // The map follows the marker at the zoom the user chose,
                // unless the user is moving it just now.
                var moving = lmap.follow.moving();
                if (centre && !data.reset && !moving && zoom === lmap.getZoom())
                    map._follow(centre);
                else if (centre && (!moving || data.reset))
                    lmap.setView(centre._array(), zoom, {animate: false});
                else if (zoom !== lmap.getZoom())
                    lmap.setZoom(zoom, {animate: false});
                return line._length();
            } catch (e) {
                // Reported where the view (and its tests) keep errors; the
                // program then loads the page whole.
                console.error('map update failed: ' + ((e && e.stack) || e));
                return -1;
            }
        },

        // The drive (see Vireo.DriveLines), in place of the one
        // drawn before. Returns the number of points drawn, -1 when there
        // is no map.
        drive: function (parts) {
            try {
                var map = pageMap();
                if (!map)
                    return -1;
                var lmap = map._leaflet;
                if (map._drive) {
                    lmap.removeLayer(map._drive);
                    map._drive = null;
                }
                var lines = Vireo.driveLines(parts);
                if (lines.getLayers().length)
                    map._drive = lines.addTo(lmap);
                return lines.points();
            } catch (e) {
                console.error('drive update failed: ' + ((e && e.stack) || e));
                return -1;
            }
        }
    });

    Vireo.programLink = function () {
        return new ProgramLink();
    };
});
