// A click on the drive's lines: the pointer shows where a click would pick
// a second of the drive, and such a click goes to the program, which seeks
// there.

/* global onLeaflet, Vireo, ROUTE_REACH */

onLeaflet(function (L) {

    // Over the drive's lines (within ROUTE_REACH pixels of one) the pointer
    // is a hand, and a click there (not the end of a drag) tells the
    // program where it was. The program hears it on the console, the
    // page's one way to it: "vireo-route-click <lat> <lng> <zoom>", and
    // "vireo-route-hover 1" or "0" as the pointer comes within reach or
    // leaves (the program shows the hand too). It picks the second
    // (PickRoute) with the same reach. Elsewhere the map is dragged and
    // zoomed as ever. Every map has it as map.routePick, enabled by the
    // map option routePick.
    var RoutePick = Vireo.RoutePick = L.Handler.extend({
        addHooks: function () {
            this._map.on('mousemove', this._hover, this);
            this._map.on('mouseout dragstart zoomstart', this._leave, this);
            this._map.on('click', this._click, this);
        },

        removeHooks: function () {
            this._map.off('mousemove', this._hover, this);
            this._map.off('mouseout dragstart zoomstart', this._leave, this);
            this._map.off('click', this._click, this);
            this._leave();
        },

        // Whether a point of the map's box is within reach of a line.
        near: function (containerPoint) {
            var map = this._map;
            var at = map.containerPointToLayerPoint(containerPoint);
            var nearest = Infinity;
            map.eachLayer(function (layer) {
                if (layer instanceof Vireo.DriveLines)
                    nearest = Math.min(nearest, layer.distanceTo(at));
            });
            return nearest <= ROUTE_REACH;
        },

        _hover: function (e) {
            var moving = this._map.follow && this._map.follow.moving();
            this._show(!moving && this.near(e.containerPoint));
        },

        _leave: function () {
            this._show(false);
        },

        _show: function (on) {
            if (on === !!this._on)
                return;
            this._on = on;
            L.DomUtil[on ? 'addClass' : 'removeClass'](this._map.getContainer(), 'vireo-on-route');
            console.info('vireo-route-hover ' + (on ? 1 : 0));
        },

        _click: function (e) {
            if (!this.near(e.containerPoint))
                return;
            var at = e.latlng.wrap();
            console.info('vireo-route-click ' + at.lat + ' ' + at.lng + ' ' + this._map.getZoom());
        }
    });

    L.Map.mergeOptions({routePick: false});
    L.Map.addInitHook('addHandler', 'routePick', RoutePick);
});
