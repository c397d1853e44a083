// The map's step after the marker: each second of a drive the map follows
// the new point at the zoom the user chose, as cheaply as it can.

/* global onLeaflet, Vireo, DRAWN_MARGIN */

onLeaflet(function (L) {

    // What the layers have drawn, in pixels of the current zoom: the
    // tiles for the view at their last update.
    function tilesOf(view, tile) {
        return L.bounds(L.point(Math.floor(view.min.x / tile.x) * tile.x,
                                Math.floor(view.min.y / tile.y) * tile.y),
                        L.point(Math.ceil(view.max.x / tile.x) * tile.x,
                                Math.ceil(view.max.y / tile.y) * tile.y));
    }

    // Keeps a point (the marker) in the middle of the view, cheaply. A
    // step that stays inside what the layers have drawn only shifts the
    // map's pane, and the browser shows the same pixels shifted; a step
    // into new tiles also tells the tiles (as a drag does); a step off
    // the drawn route is a full move, after which the route is drawn for
    // the new view and its margin (see the renderer's padding).
    // While the user holds the map, the map does not jump to the marker.
    // Every map has it as map.follow, enabled by the map option follow.
    var Follow = Vireo.Follow = L.Handler.extend({
        addHooks: function () {
            this._holding = false;
            this._routeDrawn = this._tilesDrawn = null;
            this._map.on('mousedown', this._hold, this);
            this._map.on('moveend zoomend', this._noteFullMove, this);
            L.DomEvent.on(window, 'mouseup', this._release, this);
        },

        removeHooks: function () {
            this._map.off('mousedown', this._hold, this);
            this._map.off('moveend zoomend', this._noteFullMove, this);
            L.DomEvent.off(window, 'mouseup', this._release, this);
        },

        // True while the user moves the map (holds it, drags or zooms it).
        moving: function () {
            var map = this._map;
            return this._holding || map._animatingZoom ||
                (map.dragging && map.dragging.moving && map.dragging.moving());
        },

        // Brings latlng to the view's middle; true when that was done by
        // shifting the pane.
        follow: function (latlng) {
            var map = this._map;
            var size = map.getSize();
            var offset = map.latLngToContainerPoint(latlng).subtract(size.divideBy(2)).round();
            if (!offset.x && !offset.y)
                return false;
            var pane = map.getPane('mapPane');
            var view = map.getPixelBounds();
            var next = L.bounds(view.min.add(offset), view.max.add(offset));
            if (!this._routeDrawn || !this._routeDrawn.contains(next) ||
                !size.contains(offset) || !pane) {
                map.setView(latlng, map.getZoom(), {animate: false});
                return false;
            }
            L.DomUtil.setPosition(pane, L.DomUtil.getPosition(pane).subtract(offset));
            if (this._tilesDrawn && !this._tilesDrawn.contains(next)) {
                map.fire('move');
                this._noteDrawn(false);
            } else {
                map.eachLayer(function (layer) {
                    if (layer instanceof Vireo.GridSheet)
                        layer.place();
                });
            }
            return true;
        },

        _hold: function () {
            this._holding = true;
        },

        _release: function () {
            this._holding = false;
        },

        _noteFullMove: function () {
            this._noteDrawn(true);
        },

        // What the layers have drawn: the tiles for the view at their
        // last update, and the route for the view and a margin around it
        // at the last full move.
        _noteDrawn: function (full) {
            var map = this._map;
            var view = map.getPixelBounds();
            var tileSize = null;
            map.eachLayer(function (layer) {
                if (layer instanceof L.GridLayer)
                    tileSize = layer.getTileSize();
            });
            this._tilesDrawn = tileSize ? tilesOf(view, tileSize) : null;
            if (full) {
                var size = view.getSize();
                var margin = L.point(Math.floor(size.x * DRAWN_MARGIN),
                                     Math.floor(size.y * DRAWN_MARGIN));
                this._routeDrawn = L.bounds(view.min.subtract(margin), view.max.add(margin));
            }
        }
    });

    L.Map.mergeOptions({follow: false});
    L.Map.addInitHook('addHandler', 'follow', Follow);
});
